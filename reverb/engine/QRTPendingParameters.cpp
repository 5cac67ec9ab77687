/*
 * Guards the parameter store with one mutex and counts its writes, so that a reader can tell from
 * the count whether anything was written since its last copy. Single writes, whole replacements
 * and copies hold the lock from start to end.
 */
#include "reverb/engine/QRTPendingParameters.h"

#include <cmath>
#include <cstring>

bool QRTPendingParameters::writeParameter(int index, double value)
{
    if (! isValidIndex(index) || ! std::isfinite(value))
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    values[index] = value;
    ++writeCount;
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
    // Counts once for the whole set, even when entries were skipped.
    ++writeCount;
}

std::uint64_t QRTPendingParameters::copyTo(double* destination) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::memcpy(destination, values, sizeof(values));
    return writeCount;
}

std::uint64_t QRTPendingParameters::getWriteCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return writeCount;
}
