/*
 * Applies a mixing matrix to chunks of channel signals and fades from the previous matrix to the
 * current one after a change. setMatrix moves the old matrix and its sparse form aside, then notes
 * which input rows differ. Each apply call ends in applyTo, which picks one of three routes: a
 * correction for the few changed rows, two full products blended by ramps, or a single product
 * when no fade runs. crossfadePosition links the calls: a new matrix sets it to 0, and applied or
 * skipped samples move it on until it reaches crossfadeLength.
 */
#include "reverb/engine/QRTMatrixMixer.h"

#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>

QRTMatrixMixer::QRTMatrixMixer()
{
    // The ramp slices are resized to the chunk's row count on the audio path, so this room keeps
    // chunks of up to 256 rows free of allocation.
    rampA.reserve(expectedMaxChunk);
    rampB.reserve(expectedMaxChunk);
}

void QRTMatrixMixer::setMatrix(const QRTFloatMatrix& m)
{
    if (m.rows == current.rows && m.cols == current.cols)
    {
        // Returning here leaves crossfadePosition alone; falling through would start the running
        // fade again from its first sample.
        if (m.data == current.data)
            return;
        // The old current becomes the fade's source; same sizes, so no allocation.
        previous.data.swap(current.data);
        previous.rows = current.rows;
        previous.cols = current.cols;
        current.data = m.data;
        // Each sparse form has to stay with its matrix. After the swap only the new current one
        // needs building, and findChangedRows can then compare the two matrices.
        std::swap(previousSparse, currentSparse);
        currentSparse.build(current);
        findChangedRows();
    }
    else
        restart(m);
    crossfadePosition = 0;
}

void QRTMatrixMixer::restart(const QRTFloatMatrix& m)
{
    current = m;
    // With both matrices equal, a fade from position 0 blends a product with itself, so the output
    // follows m from the first sample.
    previous = m;
    // Minus one rules out the changed-row route until setMatrix has compared two matrices.
    changedRowCount = -1;
    currentSparse.reserve(m.rows, m.cols);
    previousSparse.reserve(m.rows, m.cols);
    currentSparse.build(current);
    previousSparse.build(previous);
    // The reservations below cover the largest sizes the later steps use for this shape, so that a
    // setMatrix of the same size and chunks of up to expectedMaxChunk rows stay within capacity.
    const int inputs = std::max(0, m.rows), outputs = std::max(0, m.cols);
    const int limit = sparseRowLimit(inputs);
    changedRows.reserve(static_cast<std::size_t>(limit));
    rowChanged.reserve(static_cast<std::size_t>(inputs));
    changedDelta.data.reserve(static_cast<std::size_t>(limit) * outputs);
    changedInputs.data.reserve(static_cast<std::size_t>(expectedMaxChunk) * limit);
    productCurrent.data.reserve(static_cast<std::size_t>(expectedMaxChunk) * outputs);
    productPrevious.data.reserve(static_cast<std::size_t>(expectedMaxChunk) * outputs);
    multiplier.prepare(expectedMaxChunk, m.cols, m.rows);
    crossfadePosition = 0;
}

void QRTMatrixMixer::findChangedRows()
{
    const int inputs = current.rows, outputs = current.cols;
    // A quarter of the inputs may differ: 32 inputs give a limit of 8. Below 4 inputs the limit is
    // 0, so any change takes the two-product route.
    const int limit = sparseRowLimit(inputs);
    // Column by column, in storage order; rowChanged has one flag per input.
    rowChanged.assign(static_cast<std::size_t>(inputs), 0);
    const float* was = previous.data.data();
    const float* now = current.data.data();
    for (int j = 0; j < outputs; ++j)
        for (int i = 0; i < inputs; ++i)
        {
            const std::size_t at = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * inputs;
            // Written as a negated equality so that a NaN on either side counts as a change; a
            // plain comparison for less or greater would miss it.
            if (! (was[at] == now[at]))
                rowChanged[static_cast<std::size_t>(i)] = 1;
        }
    changedRows.clear();
    for (int i = 0; i < inputs; ++i)
    {
        if (rowChanged[static_cast<std::size_t>(i)] == 0)
            continue;
        // Tested before the push, so exactly `limit` rows are still accepted and one more gives
        // up.
        if (static_cast<int>(changedRows.size()) >= limit)
        {
            changedRowCount = -1;
            return;
        }
        changedRows.push_back(i);
    }
    changedRowCount = static_cast<int>(changedRows.size());
    // The delta is packed: row r belongs to input changedRows[r]. If inputs 3 and 9 of 16 changed,
    // row 0 holds the differences of input 3 and row 1 those of input 9.
    changedDelta.resize(changedRowCount, outputs);
    for (int r = 0; r < changedRowCount; ++r)
        for (int j = 0; j < outputs; ++j)
        {
            const std::size_t at = static_cast<std::size_t>(changedRows[static_cast<std::size_t>(r)])
                                   + static_cast<std::size_t>(j) * inputs;
            changedDelta.data[static_cast<std::size_t>(r) + static_cast<std::size_t>(j) * changedRowCount]
                = was[at] - now[at];
        }
}

void QRTMatrixMixer::setCrossfade(int enabled, int length)
{
    crossfadeEnabled = enabled;
    // The ramps depend on the length alone, so they are rebuilt only when it changes. The position
    // is kept, so a running fade goes on at the same sample index of the new ramp. A length of 5
    // gives fadeIn 0, 0.25, 0.5, 0.75, 1 and fadeOut its mirror.
    if (enabled == 1 && length != crossfadeLength)
    {
        crossfadeLength = std::max(0, length);
        fadeIn.resize(static_cast<std::size_t>(crossfadeLength));
        fadeOut.resize(static_cast<std::size_t>(crossfadeLength));
        for (int i = 0; i < crossfadeLength; ++i)
        {
            // i / (L - 1) would be 0 / 0 for L = 1; a single step lands on the new matrix.
            fadeIn[static_cast<std::size_t>(i)]
                = crossfadeLength > 1 ? static_cast<float>(i) / static_cast<float>(crossfadeLength - 1) : 1.0f;
            fadeOut[static_cast<std::size_t>(i)] = 1.0f - fadeIn[static_cast<std::size_t>(i)];
        }
    }
}

void QRTMatrixMixer::SparseColumns::reserve(int inputs, int outputCount)
{
    inputs = std::max(0, inputs);
    // An eighth of the gains: 32 inputs by 16 outputs make 512 gains and room for 64.
    const std::size_t room = static_cast<std::size_t>(inputs) * static_cast<std::size_t>(std::max(0, outputCount)) / 8;
    starts.reserve(static_cast<std::size_t>(inputs) + 1);
    outputs.reserve(room);
    gains.reserve(room);
}

void QRTMatrixMixer::SparseColumns::build(const QRTFloatMatrix& m) noexcept
{
    // Stays false on every early return, so a half-filled list is not used and product falls back
    // to the dense form.
    usable = false;
    const int inputs = m.rows, outputCount = m.cols;
    if (inputs < 1 || outputCount < 1 || m.data.size() < static_cast<std::size_t>(inputs) * outputCount
        || starts.capacity() < static_cast<std::size_t>(inputs) + 1)
        return;
    const std::size_t room = std::min(outputs.capacity(), static_cast<std::size_t>(inputs) * outputCount / 8);
    // Within the reserved capacity none of these allocates.
    starts.clear();
    outputs.clear();
    gains.clear();
    for (int i = 0; i < inputs; ++i)
    {
        starts.push_back(static_cast<int>(outputs.size()));
        for (int j = 0; j < outputCount; ++j)
        {
            const float g = m.data[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * inputs];
            if (g == 0.0f)
                continue;
            if (outputs.size() >= room)
                return;
            outputs.push_back(j);
            gains.push_back(g);
        }
    }
    // The closing offset: input i owns the entries from starts[i] up to starts[i + 1], and the
    // last input needs an end too.
    starts.push_back(static_cast<int>(outputs.size()));
    usable = true;
}

void QRTMatrixMixer::SparseColumns::apply(const QRTFloatMatrix& x, const Output& y) const noexcept
{
    const int f = y.rows;
    // The gains are accumulated into y, so it has to start at zero; outputs that no input reaches
    // stay silent.
    for (int c = 0; c < y.cols; ++c)
        std::fill_n(y.column(c), f, 0.0f);
    const int inputs = static_cast<int>(starts.size()) - 1;
    for (int i = 0; i < inputs; ++i)
        for (int e = starts[static_cast<std::size_t>(i)]; e < starts[static_cast<std::size_t>(i) + 1]; ++e)
            Platform::addScaled(x.column(i), gains[static_cast<std::size_t>(e)],
                                y.column(outputs[static_cast<std::size_t>(e)]), f);
}

// The form is chosen for each matrix on its own, so during a fade one product may be sparse and
// the other dense.
void QRTMatrixMixer::product(const QRTFloatMatrix& x, const Output& y, bool ofCurrent) noexcept
{
    const QRTFloatMatrix& m = ofCurrent ? current : previous;
    const SparseColumns& sparse = ofCurrent ? currentSparse : previousSparse;
    // The sparse form only where the shapes agree exactly; the dense product
    // handles (and silences) every mismatch.
    const bool fits = sparse.usable && x.cols == m.rows && y.cols == m.cols && x.rows >= y.rows;
    if (fits)
        sparse.apply(x, y);
    else
        QRTFloatMatrix::multiply(y.data, y.rows, y.cols, y.stride, x, m.data, multiplier);
}

void QRTMatrixMixer::skipSilence(long samples) noexcept
{
    // The sum is formed as a long and capped before the cast, so a long silence cannot overflow
    // the int position.
    if (samples > 0)
        crossfadePosition = static_cast<int>(std::min<long>(crossfadePosition + samples, std::max(0, crossfadeLength)));
}

bool QRTMatrixMixer::isFading() const noexcept
{
    return crossfadeEnabled != 0 && crossfadeLength > 1 && crossfadePosition < crossfadeLength
           && static_cast<int>(fadeIn.size()) == crossfadeLength;
}

void QRTMatrixMixer::apply(const QRTFloatMatrix& x, QRTFloatMatrix& y) noexcept
{
    const bool whole = y.data.size() >= static_cast<std::size_t>(y.rows) * static_cast<std::size_t>(y.cols);
    if (! whole)
        std::fill(y.data.begin(), y.data.end(), 0.0f);
    // A short y (never from resize) stays silent; the crossfade still moves on.
    applyTo(x, { y.data.data(), whole ? y.rows : 0, whole ? y.cols : 0, std::max(1, y.rows) });
}

void QRTMatrixMixer::apply(const QRTFloatMatrix& x, float* y, int cols, int stride) noexcept
{
    applyTo(x, { y, x.rows, std::max(0, cols), std::max(stride, x.rows) });
}

void QRTMatrixMixer::applyTo(const QRTFloatMatrix& x, const Output& y) noexcept
{
    const Platform::ScopedFlushToZero flushToZero;
    const int f = x.rows;
    const int rows = y.rows;
    // Since fadeIn = 1 - fadeOut, the blend equals the new product plus fadeOut times the
    // old-minus-new difference, which is zero for unchanged rows. A gain going from 0.2 to 0.6 at
    // fadeOut 0.75 gives 0.6 + 0.75 * (-0.4) = 0.3, the same as 0.25 * 0.6 + 0.75 * 0.2.
    if (isFading() && changedRowCount > 0 && x.cols == current.rows && f <= expectedMaxChunk)
    {
        // y = X current + fadeOut (X_R delta_R).
        product(x, y, true);
        changedInputs.resize(f, changedRowCount);
        for (int r = 0; r < changedRowCount; ++r)
            Platform::copy(x.column(changedRows[static_cast<std::size_t>(r)]), changedInputs.column(r), f);
        productPrevious.resize(rows, y.cols);
        QRTFloatMatrix::multiply(productPrevious, changedInputs, changedDelta.data, multiplier);

        const int pos = crossfadePosition;
        const int remaining = crossfadeLength - pos;
        rampB.resize(static_cast<std::size_t>(rows));
        // The fade may end inside the chunk. At position 200 of 256 with 128 rows, 56 ramp values
        // remain, and the other 72 rows keep a fadeOut of 0.
        if (rows < remaining)
            Platform::copy(fadeOut.data() + pos, rampB.data(), rows);
        else
        {
            Platform::fill(0.0f, rampB.data(), rows);
            Platform::copy(fadeOut.data() + pos, rampB.data(), remaining);
        }
        productPrevious.scaleRows(rampB);
        for (int c = 0; c < y.cols; ++c)
            Platform::addInPlace(productPrevious.column(c), y.column(c), rows);
    }
    else if (isFading())
    {
        productCurrent.resize(rows, y.cols);
        productPrevious.resize(rows, y.cols);
        rampA.resize(static_cast<std::size_t>(rows));
        rampB.resize(static_cast<std::size_t>(rows));
        product(x, { productCurrent.data.data(), rows, y.cols, rows }, true);
        product(x, { productPrevious.data.data(), rows, y.cols, rows }, false);

        const int pos = crossfadePosition;
        const int remaining = crossfadeLength - pos;
        if (rows < remaining)
        {
            Platform::copy(fadeIn.data() + pos, rampA.data(), rows);
            Platform::copy(fadeOut.data() + pos, rampB.data(), rows);
        }
        else
        {
            // Rows past the end of the fade take the new matrix at full gain and nothing of the
            // old one.
            Platform::fill(1.0f, rampA.data(), rows);
            Platform::fill(0.0f, rampB.data(), rows);
            Platform::copy(fadeIn.data() + pos, rampA.data(), remaining);
            Platform::copy(fadeOut.data() + pos, rampB.data(), remaining);
        }
        productCurrent.scaleRows(rampA);
        productPrevious.scaleRows(rampB);
        for (int c = 0; c < y.cols; ++c)
            Platform::add(productCurrent.column(c), productPrevious.column(c), y.column(c), rows);
    }
    else
    {
        product(x, y, true);
    }
    // Advances by the input's rows even when y was too short or no fade ran, and stops at
    // crossfadeLength, so the position stays bounded.
    crossfadePosition = std::min(crossfadePosition + std::max(0, f), std::max(0, crossfadeLength));
}
