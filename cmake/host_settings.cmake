# cmake -DMODE=help -DSOURCE=docs/man/host-settings.scd -DOUTPUT=host_settings_help.h -P this
# cmake -DMODE=readme -DSOURCE=docs/man/host-settings.scd -DREADME=README.md -P this
# The host settings are written once, as the manual pages' shared section (scdoc). From it this
# makes the text --help shows (help: a C++ header) and the README's section (readme: checks that
# the README holds it, or writes it there when UPDATE_GOLDEN is set).
# The section's lines: "*NAME*" at the start of a line begins a setting, the tab-indented lines
# below describe it, "; help: ..." lines under the name are its lines in --help, "; help heading:"
# a heading there; other "; " lines are comments, and the rest are paragraphs around the table.
# No CMake lists are used: the text is full of semicolons.
cmake_minimum_required(VERSION 3.25)

# scdoc's inline markup, *bold* and _underlined_, as Markdown's code (quote "`") or as plain
# words (quote ""). An underscore marks only at a word's edge, as in scdoc (_DOS_TIME=x_ is one
# span); an escaped backslash becomes one backslash.
function(tirax_markup text quote out)
  string(REGEX REPLACE "\\*([^*]*)\\*" "${quote}\\1${quote}" text " ${text} ")
  string(REGEX REPLACE "([^A-Za-z0-9`])_(([^_]|[A-Za-z0-9]_[A-Za-z0-9])+)_([^A-Za-z0-9])"
    "\\1${quote}\\2${quote}\\4" text "${text}")
  string(REPLACE "\\\\" "\\" text "${text}")
  string(REGEX REPLACE "^ (.*) $" "\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# --help's lines for one setting: the name, then its lines from column 30 (the name alone on its
# line when it reaches into that column).
function(tirax_help_entry name lines out)
  string(LENGTH "${name}" length)
  string(REPEAT " " 30 indent)
  if(length GREATER 26)
    set(entry "  ${name}\n${indent}")
  else()
    math(EXPR pad "28 - ${length}")
    string(REPEAT " " ${pad} padding)
    set(entry "  ${name}${padding}")
  endif()
  string(REGEX REPLACE "\n(.)" "\n${indent}\\1" lines "${lines}")
  set(${out} "${entry}${lines}" PARENT_SCOPE)
endfunction()

# Reads SOURCE into: help (the --help text), intro and closing (Markdown paragraphs before and
# after the table), rows (the table's rows).
function(tirax_read_settings)
  file(READ ${SOURCE} text)
  string(APPEND text "\n")  # a last blank line ends what is open
  set(help "")
  set(intro "")
  set(closing "")
  set(rows "")
  set(paragraph "")
  set(names "")
  set(meaning "")
  set(summary "")
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" ${end} -1 text)
    set(ends_entry FALSE)
    if(line STREQUAL "" OR line MATCHES "^\\*" OR line MATCHES "^; help heading: ")
      set(ends_entry TRUE)
    endif()
    if(ends_entry AND NOT names STREQUAL "")
      string(REPLACE "|" "\\|" cell "${meaning}")
      tirax_markup("${names}" "`" name_cell)
      string(APPEND rows "| ${name_cell} | ${cell} |\n")
      if(NOT summary STREQUAL "")
        tirax_markup("${names}" "" plain)
        tirax_help_entry("${plain}" "${summary}" entry)
        string(APPEND help "${entry}")
      endif()
      set(names "")
      set(meaning "")
      set(summary "")
    endif()
    if(ends_entry AND NOT paragraph STREQUAL "")
      if(rows STREQUAL "")
        string(APPEND intro "${paragraph}\n")  # a blank line after each
      else()
        string(APPEND closing "\n${paragraph}")
      endif()
      set(paragraph "")
    endif()
    if(line MATCHES "^; help heading: (.*)$")
      string(APPEND help "${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^; help: (.*)$")
      if(names STREQUAL "")
        message(FATAL_ERROR "${SOURCE}: a help line outside a setting: ${line}")
      endif()
      string(APPEND summary "${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^\\*")
      set(names "${line}")
    elseif(line MATCHES "^\t(.*)$")
      tirax_markup("${CMAKE_MATCH_1}" "`" words)
      if(meaning STREQUAL "")
        set(meaning "${words}")
      else()
        string(APPEND meaning " ${words}")
      endif()
    elseif(NOT line STREQUAL "" AND NOT line MATCHES "^(# |; )")
      tirax_markup("${line}" "`" words)
      string(APPEND paragraph "${words}\n")
    endif()
  endwhile()
  foreach(part help intro closing rows)
    set(${part} "${${part}}" PARENT_SCOPE)
  endforeach()
endfunction()

tirax_read_settings()

if(MODE STREQUAL "help")
  if(help MATCHES "\\)help\"")
    message(FATAL_ERROR "${SOURCE}: the help text holds the raw string's end")
  endif()
  file(WRITE ${OUTPUT}.partial
"// Made by the build from docs/man/host-settings.scd (cmake/host_settings.cmake): edit that.
#pragma once

#include <string_view>

namespace platform {

// What --help of a DOS program adds after its usage.
inline constexpr std::string_view kHostSettingsHelp = R\"help(${help})help\";

}  // namespace platform
")
  file(COPY_FILE ${OUTPUT}.partial ${OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT}.partial)
elseif(MODE STREQUAL "readme")
  set(begin_mark
    "<!-- Made from docs/man/host-settings.scd: UPDATE_GOLDEN=1 ctest -R readme_host_settings -->\n")
  set(end_mark "<!-- End of the host settings. -->")
  set(section "${intro}| setting | meaning |\n|---|---|\n${rows}${closing}")
  file(READ ${README} readme)
  string(FIND "${readme}" "${begin_mark}" begin)
  string(FIND "${readme}" "${end_mark}" end)
  if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${README}: no host settings section between the marks\n${begin_mark}"
      "${end_mark}")
  endif()
  string(LENGTH "${begin_mark}" length)
  math(EXPR begin "${begin} + ${length}")
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${readme}" ${begin} ${length} held)
  if(NOT held STREQUAL section)
    if(NOT "$ENV{UPDATE_GOLDEN}" STREQUAL "")
      string(SUBSTRING "${readme}" 0 ${begin} before)
      string(SUBSTRING "${readme}" ${end} -1 after)
      file(WRITE ${README} "${before}${section}${after}")
      message(STATUS "${README}: host settings written anew from ${SOURCE}")
    else()
      file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/readme_host_settings.md "${section}")
      message(FATAL_ERROR "${README}'s host settings are not what ${SOURCE} says; compare with "
        "${CMAKE_CURRENT_BINARY_DIR}/readme_host_settings.md, or write them anew with "
        "UPDATE_GOLDEN=1 ctest -R readme_host_settings")
    endif()
  endif()
else()
  message(FATAL_ERROR "MODE must be help or readme")
endif()
