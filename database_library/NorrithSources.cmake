# The library's sources, relative to database_library/: the shared library,
# its static copy and the fuzz target all build from this one list. The
# folders hold the code by concern; files include each other by their path
# from database_library/ ("image/Database.h"), the one folder on the include
# path of whatever compiles them.
set(NORRITH_SOURCES
  norrith.h NorrithLoadError.h
  image/Format.h image/Memory.h
  image/Image.h image/Image.cpp
  image/ImageSource.h image/ImageSource.cpp
  image/Database.h image/Database.cpp
  texts/RecordTexts.h texts/RecordTexts.cpp
  texts/GbkCodec.h texts/GbkCodec.cpp texts/GbkTable.inc
  texts/Utf8Texts.h texts/Utf8Texts.cpp
  lookup/AddressTable.h lookup/AddressTable.cpp
  lookup/Lookup.h lookup/Lookup.cpp
  lookup/LowCount.h
  lookup/StartTable.h lookup/StartTable.cpp
  search/TextMatcher.h search/TextSearch.h search/TextSearch.cpp
  Handle.h Handle.cpp
  HandleInterface.cpp
  NorrithU.cpp)
