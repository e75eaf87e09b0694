// The reference decoder for compiled code: objdump's i386 disassembler in
// Intel syntax, one string per instruction with blanks collapsed
// ("mov eax,DWORD PTR [esi]"). Targets of calls and jumps are shown as the
// absolute addresses the bytes have at `address`.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace kalvo::testing {

inline std::vector<std::string> disassemble(const std::vector<uint8_t>& bytes, uint32_t address = 0) {
    char path[] = "/tmp/kalvo_disasm_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {"<no temp file>"};
    bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    if (!written) {
        unlink(path);
        return {"<temp file not written>"};
    }
    char address_text[16];
    std::snprintf(address_text, sizeof address_text, "0x%x", address);
    std::string command = std::string("objdump -D -b binary -m i386 -M intel --insn-width=16 --adjust-vma=") + address_text + " " +
                          path + " 2>&1";
    std::vector<std::string> out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            // "   0:\t8b 06                \tmov    eax,DWORD PTR [esi]"
            std::string s(line);
            size_t first_tab = s.find('\t');
            size_t second_tab = first_tab == std::string::npos ? first_tab : s.find('\t', first_tab + 1);
            if (second_tab == std::string::npos) continue;
            std::string text;
            for (size_t i = second_tab + 1; i < s.size() && s[i] != '\n'; ++i) {
                if (s[i] == ' ' && (text.empty() || text.back() == ' ')) continue;
                text += s[i];
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            out.push_back(text);
        }
        pclose(p);
    }
    unlink(path);
    return out;
}

}  // namespace kalvo::testing
