#pragma once

#include "common/FfmpegHandles.h"

#include <QImage>
#include <QSize>

#include <memory>

// The picture a view shows of one frame. Either ready when made,
// or kept as the decoder's picture and converted the first time anyone asks
// for it, on the asking thread; every copy of the handle then shares that one
// conversion. With the window hidden nobody asks, and a camera's pictures are
// recorded without ever being converted for showing.
class ShownPicture
{
public:
    ShownPicture() = default;
    // A picture that is ready as it is.
    ShownPicture(const QImage &ready); // NOLINT(google-explicit-constructor): a ready picture is a shown picture
    // The decoder's picture, converted to `size` in Format_RGB32 when first asked for.
    static ShownPicture convertedOnDemand(FramePtr source, QSize size);

    // The picture; a null image for an empty handle or a picture that cannot be converted.
    QImage image() const;
    QSize size() const;
    bool isNull() const { return size().isEmpty(); }
    // Whether image() has been made (always for a ready picture).
    bool isConverted() const;

private:
    struct Conversion;
    std::shared_ptr<Conversion> conversion_;
    QImage ready_;
};
