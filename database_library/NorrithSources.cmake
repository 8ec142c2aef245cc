# The library's sources, relative to database_library/: the shared library,
# its static copy and the fuzz target all build from this one list.
set(NORRITH_SOURCES
  norrith.h
  Image.h Image.cpp
  ImageSource.h ImageSource.cpp
  Database.h Database.cpp
  RecordTexts.h RecordTexts.cpp
  AddressTable.h AddressTable.cpp
  Lookup.h Lookup.cpp
  TextMatcher.h TextSearch.h TextSearch.cpp
  GbkCodec.h GbkCodec.cpp GbkTable.inc
  Utf8Texts.h Utf8Texts.cpp
  Handle.h Handle.cpp
  HandleInterface.cpp
  NorrithU.cpp)
