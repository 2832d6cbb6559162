/*
 * Builds a one-line text on descriptors 0 to 2, once during static initialisation, kept in a
 * constant, and afresh on each direct call.
 */
#include "descriptor_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Describe(int fd)
{
    if (::fcntl(fd, F_GETFD) == -1) {
        return "closed";
    }
    struct stat st {};
    struct stat null {};
    // Compares device numbers, not paths, so another node for the same device also matches; a
    // failed stat gives "other".
    const bool isNull = ::fstat(fd, &st) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
                        st.st_rdev == null.st_rdev;
    // O_RDONLY is 0 and cannot be tested as a bit, so the masked mode is compared whole.
    const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    return std::string(isNull ? "/dev/null" : "other") +
           (mode == O_RDWR ? " O_RDWR" : mode == O_WRONLY ? " O_WRONLY" : " O_RDONLY");
}

const std::string g_atLoad = DescribeStandardDescriptors();

}  // namespace

std::string DescribeStandardDescriptors()
{
    std::string text;
    for (int fd = 0; fd <= 2; ++fd) {
        text += (fd > 0 ? ", " : "") + std::to_string(fd) + " " + Describe(fd);
    }
    return text;
}

const std::string& StandardDescriptorsAtLoad()
{
    return g_atLoad;
}
