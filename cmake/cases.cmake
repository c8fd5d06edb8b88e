# The test cases of tests/cases/, for the C and C++ that need them: the
# target test_cases puts on the include path the headers written here at
# configure time, so that the unit tests stay tables of GoogleTest and the
# bench's yardstick writes the dialogue's texts. The Python tests read the
# same files with tests/support/cases.py.
#
#   cases/dialogue_texts.h  each text of dialogue.txt as PRIMI_TEXT_NAME
#   cases/cases.hpp         cases::replies, the rows of replies.txt;
#                           cases::keys, those of keys.txt; and
#                           cases::record_cases, those of records.txt that
#                           the unit tests take

set(cases_source ${PROJECT_SOURCE_DIR}/tests/cases)
set(cases_binary ${PROJECT_BINARY_DIR}/cases)
# A C string, its escapes and all, then the rest of the line.
set(c_string "\"([^\"\\\\]|\\\\.)*\"")

# The lines of a case file that hold a case, each semicolon and square
# bracket in them written as @SEMICOLON@, @OPEN@ and @CLOSE@, so that a line
# stays one element of a list; write_if_changed puts them back. VARIABLE_at
# gets where each stands, as FILE:LINE, for the message of a row that is
# not of its file's form, as tests/support/cases.py names it too.
function(read_case_lines file variable)
  file(READ ${file} text)
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(REPLACE "[" "@OPEN@" text "${text}")
  string(REPLACE "]" "@CLOSE@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
  set(kept "")
  set(at "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line STREQUAL "" AND NOT line MATCHES "^#")
      list(APPEND kept "${line}")
      list(APPEND at "${name}:${number}")
    endif()
  endforeach()
  set(${variable} "${kept}" PARENT_SCOPE)
  set(${variable}_at "${at}" PARENT_SCOPE)
endfunction()

# Writes content to file only where it differs, so that what includes the
# file is rebuilt only when a case changes.
function(write_if_changed file content)
  string(REPLACE "@SEMICOLON@" ";" content "${content}")
  string(REPLACE "@OPEN@" "[" content "${content}")
  string(REPLACE "@CLOSE@" "]" content "${content}")
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${cases_source}/dialogue.txt ${cases_source}/replies.txt ${cases_source}/keys.txt
  ${cases_source}/records.txt)
# A record as keys.txt and records.txt write it: +VK/CHARACTER@STATE.
set(record_form "([+-])([0-9a-f]+)(/[0-9a-f]+)?(@[0-9a-f]+)?")

# The C++ of the record that the match of record_form describes.
macro(record_from_match variable)
  set(key_down true)
  if(CMAKE_MATCH_1 STREQUAL "-")
    set(key_down false)
  endif()
  set(character 0)
  set(state 0)
  if(CMAKE_MATCH_3)
    string(SUBSTRING "${CMAKE_MATCH_3}" 1 -1 character)
  endif()
  if(CMAKE_MATCH_4)
    string(SUBSTRING "${CMAKE_MATCH_4}" 1 -1 state)
  endif()
  set(${variable} "{${key_down}, 0x${CMAKE_MATCH_2}, 0x${character}, 0x${state}}")
endmacro()

# dialogue.txt: NAME "TEXT".
read_case_lines(${cases_source}/dialogue.txt lines)
set(header "/* Written by cmake/cases.cmake from tests/cases/dialogue.txt. */\n")
foreach(line at IN ZIP_LISTS lines lines_at)
  if(NOT line MATCHES "^([a-z_]+) +(${c_string})$")
    message(FATAL_ERROR "${at}: not a NAME \"TEXT\" line: ${line}")
  endif()
  string(TOUPPER ${CMAKE_MATCH_1} name)
  string(APPEND header "#define PRIMI_TEXT_${name} ${CMAKE_MATCH_2}\n")
endforeach()
write_if_changed(${cases_binary}/dialogue_texts.h "${header}")

# replies.txt: "REPLY" LIMIT ERROR "UNREAD" LISTED.
read_case_lines(${cases_source}/replies.txt lines)
set(rows "")
foreach(line at IN ZIP_LISTS lines lines_at)
  if(NOT line MATCHES
     "^(${c_string}) +(-?[0-9]+) +(no_number|out_of_range|no_input|-) +(${c_string}) +([-*]|[0-9 ]+)$")
    message(FATAL_ERROR "${at}: not a case: ${line}")
  endif()
  set(reply "${CMAKE_MATCH_1}")
  set(limit "${CMAKE_MATCH_3}")
  set(error "${CMAKE_MATCH_4}")
  set(unread "${CMAKE_MATCH_5}")
  set(listed "${CMAKE_MATCH_7}")
  if(error STREQUAL "-")
    set(error none)
    set(message "\"\"")
  else()
    string(TOUPPER ${error} message)
    set(message "PRIMI_TEXT_${message} \"\\n\"")
  endif()
  set(listable true)
  set(list "\"\"")
  if(listed STREQUAL "*")
    set(listable false)
  elseif(NOT listed STREQUAL "-")
    string(REGEX REPLACE " +" "\\\\n" list "${listed}")
    set(list "\"${list}\\n\"")
  endif()
  string(APPEND rows "    {bytes(${reply}), std::int32_t(${limit}LL), LimitError::${error}, "
    "${message}, bytes(${unread}), ${listable}, ${list}},\n")
endforeach()
# keys.txt: NAME "BYTES" "XDOTOOL" "BROWSER" RECORD KIND. The browser's
# column, which holds no quote, is matched without a group: CMake's
# expressions take nine.
set(quoteless_string "\"[^\"]*\"")
read_case_lines(${cases_source}/keys.txt lines)
set(keys "")
foreach(line at IN ZIP_LISTS lines lines_at)
  if(NOT line MATCHES
     "^([a-z0-9_]+) +(${c_string}) +${c_string} +${quoteless_string} +${record_form} +(key|modifier|system)$")
    message(FATAL_ERROR "${at}: not a key: ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(ends false)
  if(CMAKE_MATCH_9 STREQUAL "key")
    set(ends true)
  endif()
  # The record's groups, after the two strings' own.
  set(CMAKE_MATCH_1 "${CMAKE_MATCH_5}")
  set(CMAKE_MATCH_2 "${CMAKE_MATCH_6}")
  set(CMAKE_MATCH_3 "${CMAKE_MATCH_7}")
  set(CMAKE_MATCH_4 "${CMAKE_MATCH_8}")
  record_from_match(press)
  string(APPEND keys "    {\"${name}\", ${press}, ${ends}},\n")
endforeach()

# records.txt: NAME ends|waits CODE_PAGE WHERE RECORD..., those for unit
# as records, and those for host as steps: a record, a paste, a pause.
read_case_lines(${cases_source}/records.txt lines)
set(records "")
set(record_cases "")
set(count 0)
set(host_steps "")
set(host_cases "")
set(host_count 0)
foreach(line at IN ZIP_LISTS lines lines_at)
  if(NOT line MATCHES "^([a-z0-9_]+) +(ends|waits) +([0-9]+) +((unit|host)(,(unit|host))*) +(.*)$")
    message(FATAL_ERROR "${at}: not a case: ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(ends false)
  if(CMAKE_MATCH_2 STREQUAL "ends")
    set(ends true)
  endif()
  set(code_page "${CMAKE_MATCH_3}")
  string(REPLACE "," ";" where "${CMAKE_MATCH_4}")
  set(rest "${CMAKE_MATCH_8}")
  # Records, ~MS pauses and pastes, a field at a time: a paste may hold spaces.
  set(left "${rest}")
  set(tokens "")
  while(NOT left STREQUAL "")
    if(NOT left MATCHES "^(${c_string}|~[0-9]+|[+-][0-9a-f]+(/[0-9a-f]+)?(@[0-9a-f]+)?)( +|$)")
      message(FATAL_ERROR "${at}: not a record, a ~MS pause or a paste: ${left}")
    endif()
    list(APPEND tokens "${CMAKE_MATCH_1}")
    string(LENGTH "${CMAKE_MATCH_0}" taken)
    string(SUBSTRING "${left}" ${taken} -1 left)
  endwhile()
  if("host" IN_LIST where)
    set(first ${host_count})
    foreach(token IN LISTS tokens)
      if(token MATCHES "^~([0-9]+)$")
        string(APPEND host_steps "    {{}, {}, ${CMAKE_MATCH_1}},\n")
      elseif(token MATCHES "^\"")
        string(APPEND host_steps "    {{}, bytes(${token}), 0},\n")
      else()
        string(REGEX MATCH "^${record_form}$" record "${token}")
        record_from_match(record)
        string(APPEND host_steps "    {${record}, {}, 0},\n")
      endif()
      math(EXPR host_count "${host_count} + 1")
    endforeach()
    math(EXPR length "${host_count} - ${first}")
    string(APPEND host_cases
      "    {\"${name}\", ${ends}, ${code_page}, ${first}, ${length}},\n")
  endif()
  if(NOT "unit" IN_LIST where)
    continue()
  endif()
  set(first ${count})
  foreach(token IN LISTS tokens)
    if(token MATCHES "^~[0-9]+$")
      continue()
    elseif(NOT token MATCHES "^${record_form}$")
      message(FATAL_ERROR "${at}: ${name}: not a record, which unit takes: ${token}")
    endif()
    record_from_match(record)
    string(APPEND records "    ${record},\n")
    math(EXPR count "${count} + 1")
  endforeach()
  math(EXPR length "${count} - ${first}")
  string(APPEND record_cases "    {\"${name}\", ${ends}, ${first}, ${length}},\n")
endforeach()

write_if_changed(${cases_binary}/cases.hpp "\
// Written by cmake/cases.cmake from tests/cases/replies.txt, keys.txt and
// records.txt.
#pragma once

#include \"dialogue_texts.h\"
#include \"limit_reader.hpp\"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace cases {

// A C string's bytes, a NUL among them too.
template <std::size_t size> constexpr std::string_view bytes(const char (&text)[size])
{
    return {text, size - 1};
}

struct Reply {
    std::string_view reply;
    std::int32_t limit;
    LimitError error;
    std::string_view error_message; // what standard error says, line end and all
    std::string_view unread;        // what the read leaves of the reply
    bool listable;                  // whether a test may run the dialogue
    std::string_view listed;        // the lines of the list
};

inline constexpr Reply replies[] = {
${rows}};

// How a failing test names a case: its reply, as a C string. The signature
// is GoogleTest's.
// NOLINTNEXTLINE(readability-non-const-parameter)
inline void PrintTo(const Reply& c, std::ostream* os)
{
    constexpr std::string_view digits = \"0123456789abcdef\";
    *os << '\"';
    for (const char byte : c.reply) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '\"' || byte == '\\\\') {
            *os << '\\\\' << byte;
        } else if (code < 0x20 || code >= 0x7f) {
            *os << \"\\\\x\" << digits[code >> 4U] << digits[code & 0xfU];
        } else {
            *os << byte;
        }
    }
    *os << '\"';
}

// One input record of the Windows console, a key's.
struct Record {
    bool key_down;
    std::uint16_t virtual_key_code;
    char16_t character;
    std::uint32_t control_key_state;
};

struct Key {
    std::string_view name;
    Record press; // what Windows' console host writes for its press
    bool ends_wait;
};

inline constexpr Key keys[] = {
${keys}};

inline constexpr Record case_records[] = {
${records}};

// Records case_records[first] and the count - 1 after it, in order.
struct RecordCase {
    std::string_view name;
    bool ends_wait;
    std::size_t first;
    std::size_t count;
};

inline constexpr RecordCase record_cases[] = {
${record_cases}};

// A step of a case that Windows' own console host writes: a record; the
// records of a paste of text, a press and a release a character, CR LF as
// one Enter; or a pause of pause_ms before the steps after it.
struct HostStep {
    Record record;          // where there is no paste and no pause
    std::string_view paste; // the text of a paste, else empty
    unsigned pause_ms;      // a pause, else 0
};

inline constexpr HostStep host_steps[] = {
${host_steps}};

// The cases of records.txt marked host: host_steps[first] and the count - 1
// after it, at the code page (0 for the console's own).
struct HostCase {
    std::string_view name;
    bool ends_wait;
    unsigned code_page;
    std::size_t first;
    std::size_t count;
};

inline constexpr HostCase host_cases[] = {
${host_cases}};

} // namespace cases
")

add_library(test_cases INTERFACE)
target_include_directories(test_cases INTERFACE ${cases_binary})
