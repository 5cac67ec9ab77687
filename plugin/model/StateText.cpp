#include "plugin/model/StateText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace StateText
{
juce::String fromFloat(double value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return juce::String(stream.str());
}

int toInt(const juce::String& text)
{
    const long long v = std::strtoll(text.toRawUTF8(), nullptr, 10);
    return static_cast<int>(juce::jlimit<long long>(INT_MIN, INT_MAX, v));
}

float toFloat(const juce::String& text)
{
    return text.getFloatValue();
}
} // namespace StateText
