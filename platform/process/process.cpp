#include "platform/process/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process/register_image.h"

namespace kalvo::platform {
namespace {

uint8_t* psp() { return reinterpret_cast<uint8_t*>(uintptr_t(psp_linear)); }
char* environment() { return reinterpret_cast<char*>(uintptr_t(environment_linear)); }

constexpr uint32_t tail_length_offset = 0x80;
constexpr uint32_t tail_text_offset = 0x81;
constexpr uint32_t environment_segment_offset = 0x2C;

// The environment block: NUL-terminated strings, an empty string, the count
// 1, then the program's path.
void build_environment() {
    char* env = environment();
    std::memset(env, 0, environment_size);
    const char comspec[] = "COMSPEC=C:\\COMMAND.COM";
    std::memcpy(env, comspec, sizeof comspec);
    char* p = env + sizeof comspec + 1;  // the empty string ends the list
    p[0] = 1;
    p[1] = 0;
    char* path = p + 2;
    uint32_t room = environment_size - uint32_t(path - env) - 1;
    ssize_t n = readlink("/proc/self/exe", path, room);
    path[n > 0 ? n : 0] = 0;
}

}  // namespace

void standard_descriptors_init() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int null_fd = open("/dev/null", O_RDWR);
        // The lowest free descriptor is this one, the ones below being open.
        if (null_fd > fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

void process_init(int argc, char** argv) {
    uint8_t* prefix = psp();
    std::memset(prefix, 0, 256);
    prefix[0] = 0xCD;  // INT 20h, as every prefix begins
    prefix[1] = 0x20;
    uint16_t env_segment = uint16_t(environment_linear / 16);
    std::memcpy(prefix + environment_segment_offset, &env_segment, 2);

    char* tail = reinterpret_cast<char*>(prefix + tail_text_offset);
    int length = 0;
    for (int i = 1; i < argc && length < command_tail_max; ++i) {
        tail[length++] = ' ';
        for (const char* a = argv[i]; *a && length < command_tail_max; ++a) tail[length++] = *a;
    }
    tail[length] = '\r';
    prefix[tail_length_offset] = uint8_t(length);
    build_environment();
}

uint32_t psp_address() { return psp_linear; }

uint8_t command_tail_length() { return psp()[tail_length_offset]; }

const char* command_tail_text() {
    return reinterpret_cast<const char*>(psp() + tail_text_offset);
}

const char* program_path() {
    const char* env = environment();
    // Skip the strings up to the empty one, then the count word.
    while (*env) env += std::strlen(env) + 1;
    return env + 1 + 2;
}

}  // namespace kalvo::platform
