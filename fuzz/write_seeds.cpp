// Writes the fuzzers' seeds from the cases of tests/cases/: each reply into
// a file of its own in REPLIES, and each key record (a key's press, and
// the records of the cases the unit tests take) into a file of its own in
// KEY_EVENTS, as fuzz_key_events.cpp reads one.
//
//   write_seeds REPLIES KEY_EVENTS
#include "cases.hpp"

#include <array>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

namespace {

bool write_seed(const std::string& path, std::string_view bytes)
{
    std::ofstream seed(path, std::ios::binary);
    seed.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(seed);
}

// Two bytes of the virtual-key code and two of the character, each low
// byte first, then the low byte of the control key state.
std::string record_bytes(const cases::Record& record)
{
    const unsigned code = record.virtual_key_code;
    const unsigned character = record.character;
    const std::array<unsigned, 5> fields = {code & 0xffU, code >> 8U, character & 0xffU,
                                            character >> 8U, record.control_key_state & 0xffU};
    std::string bytes;
    for (const unsigned field : fields) {
        bytes += static_cast<char>(field);
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return 2;
    }
    const std::string replies = argv[1];
    const std::string key_events = argv[2];
    std::size_t number = 0;
    for (const cases::Reply& c : cases::replies) {
        if (!write_seed(replies + "/reply_" + std::to_string(number++), c.reply)) {
            return 1;
        }
    }
    for (const cases::Key& key : cases::keys) {
        if (!write_seed(key_events + "/" + std::string(key.name), record_bytes(key.press))) {
            return 1;
        }
    }
    number = 0;
    for (const cases::Record& record : cases::case_records) {
        if (!write_seed(key_events + "/record_" + std::to_string(number++), record_bytes(record))) {
            return 1;
        }
    }
    return 0;
}
