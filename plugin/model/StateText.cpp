#include "plugin/model/StateText.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

namespace StateText
{
juce::String fromFloat(double value)
{
    // Six digits as a stream writes them, unless that would not read back as
    // the same float: then as many as a float needs, so that a restored
    // project renders exactly as the saved one.
    std::string text;
    for (int precision : { 6, std::numeric_limits<float>::max_digits10 })
    {
        std::ostringstream stream;
        stream.imbue(std::locale::classic());
        stream.precision(precision);
        stream << value;
        text = stream.str();
        if (! std::isfinite(value)
            || static_cast<float>(std::strtod(text.c_str(), nullptr)) == static_cast<float>(value))
            break;
    }
    return juce::String(text);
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
