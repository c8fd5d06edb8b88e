// Writes each reply of tests/cases/replies.txt into a file of its own in
// FOLDER, as the reply fuzzer's seeds.
//
//   write_reply_seeds FOLDER
#include "reply_cases.hpp"

#include <cstddef>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    std::size_t number = 0;
    for (const cases::Reply& c : cases::replies) {
        std::ofstream seed(std::string(argv[1]) + "/reply_" + std::to_string(number++),
                           std::ios::binary);
        seed.write(c.reply.data(), static_cast<std::streamsize>(c.reply.size()));
        if (!seed) {
            return 1;
        }
    }
    return 0;
}
