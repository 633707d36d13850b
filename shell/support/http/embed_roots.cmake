# cmake -DLIST=<file of PEM paths, one a line> -DOUT=<dir> -P embed_roots.cmake
# Joins the PEM files into one blob and writes it as a byte array, with the number of roots.
file(READ "${LIST}" listing)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")
set(pem "")
foreach(f IN LISTS files)
  file(READ "${f}" text)
  string(APPEND pem "${text}")
  if(NOT pem MATCHES "\n$")
    string(APPEND pem "\n")
  endif()
endforeach()
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----" begins "${pem}")
list(LENGTH begins count)
if(count EQUAL 0)
  message(FATAL_ERROR "no certificates in ${LIST}")
endif()

file(MAKE_DIRECTORY "${OUT}/shell/support/http")
file(WRITE "${OUT}/roots.pem" "${pem}")
file(READ "${OUT}/roots.pem" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")

file(WRITE "${OUT}/trust_roots.cc"
"// Generated at build time from the system's ca-certificates package. Do not edit.\n"
"#include <cstddef>\n\n"
"namespace orvel::http::detail {\n"
"extern const unsigned char kTrustRootsPem[];\n"
"extern const std::size_t kTrustRootsPemSize;\n"
"const unsigned char kTrustRootsPem[] = {\n${bytes}0x00};\n"
"const std::size_t kTrustRootsPemSize = ${size};\n"
"}  // namespace orvel::http::detail\n")
file(WRITE "${OUT}/shell/support/http/trust_roots_count.h"
"// Generated at build time. Do not edit.\n"
"#pragma once\n#include <cstddef>\n\n"
"namespace orvel::http {\n"
"// Number of root certificates in the built-in trust set.\n"
"inline constexpr std::size_t kTrustRootCount = ${count};\n"
"}  // namespace orvel::http\n")
