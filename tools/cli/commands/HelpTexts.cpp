/*
 * Holds the help bodies shown after a command's usage line, one constant string per command, plus
 * the head and tail that the general help puts around its list of commands. None of them holds a
 * usage line or a command's name; the command table supplies those. Every string ends with a line
 * break and indents its option lines by two spaces, so each one prints as it stands.
 */
#include "HelpTexts.h"

namespace cli::help {

// The last record it names is the one the info output prints after "last record: " in text and
// under last_record in JSON. Both read it as Record(Count()).
const char kInfo[] =
    "Shows what FILE holds: the number of records, the file size, whether the\n"
    "ranges are ascending and disjoint, how much of the IPv4 address space they\n"
    "cover, how many distinct location texts there are, and the last record,\n"
    "whose texts name the release of the database (its publisher, its date).\n"
    "  --format json  one JSON object, numbers as numbers, texts in UTF-8\n";

// Its JSON field list names the keys that a script reads, so it must change along with the lookup
// output it describes.
const char kLookup[] =
    "Finds the record whose range holds each ADDRESS and prints one line each:\n"
    "  ADDRESS<TAB>range<TAB>Region<TAB>Org\n"
    "With no ADDRESS, reads one address a line from standard input. An address\n"
    "that is not valid, or that no record holds, gets the line\n"
    "  ADDRESS<TAB>not a valid address   or   ADDRESS<TAB>not found\n"
    "and the run goes on; the exit status is then 1.\n"
    "Addresses are read as Brevand reads them: four numbers 0..255 joined by dots,\n"
    "decimal or hexadecimal ($ff, 0xff).\n"
    "  --format json  one JSON object a line instead: address, index (null where\n"
    "                 no record holds the address), first, last, region, org,\n"
    "                 and error for a line that is no address or not found\n";

// The four flags described here are the ones search's table row lists as its own. A flag added
// there needs a line here too.
const char kSearch[] =
    "Prints every record whose Region text contains TEXT, in record order:\n"
    "  number<TAB>range<TAB>Region<TAB>Org\n"
    "  --org          test the Org text instead of the Region text\n"
    "  --both         test both texts\n"
    "  --exact        the whole text must equal TEXT\n"
    "  --ignore-case  ASCII letters match in either case\n"
    "  --format json  one JSON object a line: index, first, last, region, org\n"
    "TEXT is trimmed of blanks and control characters at both ends and matched\n"
    "in GBK, as Brevand's search does. Exit status 1 when nothing matches.\n";

// Its promise that JSON texts are UTF-8 whatever --encoding says is kept by the JSON dump path,
// which opens the database in UTF-8 regardless of the option.
const char kDump[] =
    "Prints every record, one line each, in record order:\n"
    "  start<TAB>end<TAB>Region<TAB>Org\n"
    "The output is what 'norrith make' reads.\n"
    "  --format json  one JSON object a line: index, first, last, region, org\n"
    "JSON texts are UTF-8 whatever --encoding says; a byte that begins no GBK\n"
    "character reads as U+FFFD there, and a TAB or line break is escaped.\n";

// Its two --format values must match the formats that make's row allows: csv and cidr, with plain
// dump text when none is named.
const char kMake[] =
    "Builds the database OUTPUT from INPUT ('-' for standard input), lines of\n"
    "  start<TAB>end<TAB>Region<TAB>Org\n"
    "as 'norrith dump' writes them: addresses dotted without leading zeros,\n"
    "ranges ascending and not overlapping. With --format, INPUT is CSV as\n"
    "'norrith export' writes it, or a spreadsheet saves it:\n"
    "  csv   start_ip,end_ip,region,org: one record a row\n"
    "  cidr  network,region,org: one record a block (a.b.c.d/n)\n"
    "A heading line is optional and must name those columns; fields may be\n"
    "quoted (RFC 4180, line breaks included); lines may end with LF or CR LF;\n"
    "a UTF-8 byte order mark and blank lines at the end are passed over.\n"
    "A line that breaks a rule is named and nothing is written; OUTPUT is\n"
    "replaced only once the new file is complete, and only when it is a\n"
    "regular file (a symbolic link to one keeps its link).\n";

// "The default is csv" matches the row's DefaultFormat. The rule that '-' is for csv and cidr only
// is what the mmdb check refuses.
const char kExport[] =
    "Writes what the database FILE holds to OUTPUT ('-' for standard output,\n"
    "csv and cidr only) in a form that other systems load:\n"
    "  csv   start_ip,end_ip,region,org: one line per record, in record order\n"
    "  cidr  network,region,org: the addresses as lookup answers them, where\n"
    "        ranges overlap the first record wins, each record's addresses in\n"
    "        the fewest CIDR blocks (a.b.c.d/n), in address order\n"
    "  mmdb  a MaxMind DB (format 2.0, IPv4) mapping each address that a record\n"
    "        holds to {\"region\", \"org\"} as lookup answers, for libmaxminddb\n"
    "The default is csv. CSV lines end with LF and have a heading line; a field\n"
    "is quoted only when it holds a comma, a quote or a line break. Texts are\n"
    "UTF-8 unless --encoding gbk (csv and cidr). 'norrith make --format csv'\n"
    "and '--format cidr' read both back. A file OUTPUT is replaced only once\n"
    "the new file is complete, and only when it is a regular file (a symbolic\n"
    "link to one keeps its link).\n"
    "  --bom  begin csv and cidr with a UTF-8 byte order mark, which some\n"
    "         spreadsheet programs need to read UTF-8\n";

// The --summary lines and the 0 or 1 status it names are exactly what the diff writer prints and
// RunDiff returns. Changing one means changing the other.
const char kDiff[] =
    "Prints, in address order, each range of addresses whose texts differ\n"
    "between the databases OLD and NEW, as lookup answers them:\n"
    "  start<TAB>end<TAB>old Region<TAB>old Org<TAB>new Region<TAB>new Org\n"
    "An address that no record holds has empty texts. Neighbouring addresses\n"
    "share a line when both their old and their new texts are the same.\n"
    "Texts are written as dump writes them.\n"
    "  --summary  print only both files' last records, whose texts name their\n"
    "             releases, then 'changed ranges: N' and 'changed addresses: M'\n"
    "Exit status 0 when nothing differs, 1 when something does, 2 on errors.\n";

// Its option list matches update's row: six value options and two flags, plus --format json. An
// option added to the row needs a line here.
const char kUpdate[] =
    "Fetches the release at URL (http or https) and puts it in place of the\n"
    "database FILE, only once it passes every check; FILE is never left half\n"
    "written. The ETag and Last-Modified of the last fetch, kept in FILE.state,\n"
    "are sent along: a release that has not changed is not fetched again. The\n"
    "release may be a .dat, gzip, xz or a zip holding one .dat, told by its\n"
    "content. It must open as a database, and may not hold fewer than half the\n"
    "records of FILE. The release before is kept as FILE.previous. One run at\n"
    "a time: a run waits for the lock FILE.lock that another holds.\n"
    "Prints one line: 'updated' with the old and new record counts, the number\n"
    "of changed ranges as diff --summary counts them and the new last record;\n"
    "or 'up to date'.\n"
    "  --sha256 HEX          the SHA-256 that the file as fetched must have\n"
    "  --sha256-url URL      fetch it from URL, in the format of sha256sum\n"
    "  --cacert FILE         trust the CA certificates in FILE, not the system's\n"
    "  --retries N           retry a connection failure, a timeout or a 5xx N\n"
    "                        times, waiting longer each time (default 3)\n"
    "  --max-size SIZE       refuse a release over SIZE bytes fetched or unpacked\n"
    "                        (K, M or G for KiB, MiB or GiB; default 256M)\n"
    "  --lock-timeout SECONDS  how long to wait for the lock (default 60)\n"
    "  --allow-shrink        accept a release of fewer than half the records\n"
    "  --rollback            put FILE.previous back in place of FILE\n"
    "  --format json         the line as one JSON object\n"
    "Proxies come from http_proxy, https_proxy and no_proxy. Redirects are\n"
    "followed 5 times at most, to http and https only.\n"
    "Exit status 0 when updated or up to date, 1 on any failure, 2 bad usage.\n";

// Printed before the list of commands, one line per command built from each row's synopsis and
// summary.
const char kGeneralHead[] =
    "usage: norrith [--encoding utf8|gbk] COMMAND ARGUMENTS...\n"
    "Reads and makes QQWry IP location databases (.dat).\n"
    "\n"
    "commands:\n";

// States the general exit statuses: 2 for bad usage or a bad file, and 1 for something not found,
// or for diff a difference and for update a failure.
const char kGeneralTail[] =
    "\n"
    "  --encoding gbk  read and write texts as GBK bytes instead of UTF-8\n"
    "  --format json   lookup, search, dump, info and update: JSON for scripts\n"
    "  --help          this text; 'norrith COMMAND --help' explains a command\n"
    "  --version       the version of norrith\n"
    "\n"
    "exit status: 0 done, 1 something asked for was not found (diff: the files\n"
    "differ; update: it failed), 2 bad usage or a bad file.\n";

}  // namespace cli::help
