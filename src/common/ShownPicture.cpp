/*
 * A ShownPicture holds either a ready QImage or a shared Conversion. Copies share that Conversion.
 * The first image() call, on any thread, converts once under call_once, and later calls return the
 * stored image.
 */
#include "common/ShownPicture.h"

#include "common/PictureScaler.h"

#include <atomic>
#include <mutex>

struct ShownPicture::Conversion
{
    std::once_flag once;
    std::atomic<bool> done{false};
    FramePtr source;   // released once converted
    QSize size;
    QImage image;
};

ShownPicture::ShownPicture(const QImage &ready) : ready_(ready)
{
}

ShownPicture ShownPicture::convertedOnDemand(FramePtr source, QSize size)
{
    ShownPicture picture;
    if (!source || size.isEmpty())
        return picture;
    picture.conversion_ = std::make_shared<Conversion>();
    picture.conversion_->source = std::move(source);
    picture.conversion_->size = size;
    return picture;
}

QImage ShownPicture::image() const
{
    if (!conversion_)
        return ready_;
    Conversion &conversion = *conversion_;
    std::call_once(conversion.once, [&conversion] {
        conversion.image = rgbPictureOf(*conversion.source, conversion.size);
        // The decoder frame is dropped once converted. done is set last, so isConverted reads true
        // only after image holds the result.
        conversion.source.reset();
        conversion.done = true;
    });
    return conversion.image;
}

QSize ShownPicture::size() const
{
    return conversion_ ? conversion_->size : ready_.size();
}

bool ShownPicture::isConverted() const
{
    return !conversion_ || conversion_->done;
}
