/*
 * Writes the muxer's bytes straight to a file descriptor that stays open for the sink's lifetime.
 * Results follow the OutputSink convention: 0 or a position or size on success, and the negated
 * errno on failure. create is the only way to construct the sink, so every sink holds a descriptor
 * that was opened successfully.
 */
#include "record/encoder/OutputSink.h"

#include "common/SharedFolderFiles.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<OutputSink> FileSink::create(const QString &path, QString *errorText)
{
    // A negative descriptor means the file could not be made, and errorText has been filled by
    // createNewFile.
    const int fileDescriptor = createNewFile(path, 0644, errorText);
    if (fileDescriptor < 0)
        return nullptr;
    return std::unique_ptr<OutputSink>(new FileSink(fileDescriptor));
}

FileSink::~FileSink()
{
    ::close(fileDescriptor_);
}

int FileSink::write(const uint8_t *data, int sizeBytes)
{
    // Short writes are continued from where they stopped, and EINTR retries the same call. For
    // example, 32768 bytes written as 20000 and then 12768 return 0.
    while (sizeBytes > 0) {
        const ssize_t written = ::write(fileDescriptor_, data, static_cast<size_t>(sizeBytes));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        data += written;
        sizeBytes -= static_cast<int>(written);
    }
    return 0;
}

qint64 FileSink::seek(qint64 offset, int whence)
{
    const off_t position = ::lseek(fileDescriptor_, offset, whence);
    // off_t fits qint64, so a valid position passes through unchanged.
    return position < 0 ? -errno : position;
}

qint64 FileSink::sizeBytes()
{
    struct stat status {};
    return ::fstat(fileDescriptor_, &status) < 0 ? -errno : status.st_size;
}
