#include "reverb/engine/QRTPendingParameters.h"

#include <cmath>

bool QRTPendingParameters::writeParameter(int index, double value)
{
    if (! isValidIndex(index) || ! std::isfinite(value))
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    values[index] = value;
    return true;
}

double QRTPendingParameters::readParameter(int index) const
{
    if (! isValidIndex(index))
        return 0.0;
    std::lock_guard<std::mutex> lock(mutex);
    return values[index];
}

void QRTPendingParameters::assign(const double* newValues)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < size; ++i)
        if (std::isfinite(newValues[i]))
            values[i] = newValues[i];
}
