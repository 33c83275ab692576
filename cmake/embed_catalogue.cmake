# Writes a compiled message catalogue (.mo) as a C++ array, so that the
# program carries its translations inside it.
#   cmake -DMO=ja.mo -DSYMBOL=kJapaneseCatalogue -DOUT=catalogue_ja.cpp -P embed_catalogue.cmake
file(READ "${MO}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${MO} by embed_catalogue.cmake; not to be edited.\n"
  "#include <cstddef>\n"
  "extern const unsigned char ${SYMBOL}Bytes[];\n"
  "extern const size_t ${SYMBOL}Size;\n"
  "const unsigned char ${SYMBOL}Bytes[] = {\n  ${bytes}0};\n"
  "const size_t ${SYMBOL}Size = ${size};\n")
file(RENAME "${OUT}.tmp" "${OUT}")
