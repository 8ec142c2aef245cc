"""IPv4 location databases in the QQWry .dat format, read by the Norrith library."""

import os
from ipaddress import IPv4Address
from typing import Any, Generic, Iterable, Iterator, Literal, TypeVar, final, overload

__version__: str

_Address = str | int | IPv4Address
_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Text = TypeVar("_Text", str, bytes)

class InvalidDatabaseError(ValueError):
    """The file is not a valid QQWry database: a header or index rule is broken."""

@final
class Record(Generic[_Text]):
    """One record: its number, its address range and its two texts. Compared and hashed by value."""

    def __init__(self, index: int, first: _Address, last: _Address, region: _Text, org: _Text) -> None: ...
    @property
    def index(self) -> int:
        """The record's number, counted from 1."""
    @property
    def first(self) -> IPv4Address:
        """The first address of the record's range."""
    @property
    def last(self) -> IPv4Address:
        """The last address of the record's range (inclusive)."""
    @property
    def region(self) -> _Text:
        """The region text: str, or bytes in GBK from a database opened with encoding='gbk'."""
    @property
    def org(self) -> _Text:
        """The organisation text, as region."""
    def _asdict(self) -> dict[str, Any]: ...
    def __reduce__(self) -> tuple[type[Record[_Text]], tuple[int, int, int, _Text, _Text]]: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class RecordIterator(Iterator[Record[_Text]]):
    """Records of a Database, one library call a step."""

    def __iter__(self) -> RecordIterator[_Text]: ...
    def __next__(self) -> Record[_Text]: ...

@final
class Database(Generic[_Text]):
    """An open QQWry database, read whole into memory. May be shared by threads."""

    @overload
    def __new__(cls, path: _Path, encoding: Literal["utf-8", "utf8"] = "utf-8") -> Database[str]: ...
    @overload
    def __new__(cls, path: _Path, encoding: Literal["gbk"]) -> Database[bytes]: ...
    @property
    def path(self) -> str | bytes:
        """The path the database was opened from, as given (after os.fspath)."""
    @property
    def size(self) -> int:
        """The file's size in bytes when it was opened."""
    @property
    def encoding(self) -> Literal["utf-8", "gbk"]:
        """'utf-8' (texts are str) or 'gbk' (texts are bytes as in the file)."""
    @property
    def closed(self) -> bool:
        """True once close() has been called."""
    def lookup(self, address: _Address, /) -> Record[_Text] | None:
        """The record whose range holds the address, or None where no record holds it."""
    def lookup_many(self, addresses: Iterable[_Address], /) -> list[Record[_Text] | None]:
        """lookup() of each address, in order, in one call that runs without the GIL."""
    def search(
        self,
        text: _Text,
        *,
        fields: Literal["region", "org", "both"] = "region",
        exact: bool = False,
        ignore_case: bool = False,
        start: int = 1,
    ) -> RecordIterator[_Text]:
        """The records from number `start` on whose texts match `text`, in order."""
    def close(self) -> None:
        """Frees the database; later calls raise ValueError."""
    def __enter__(self) -> Database[_Text]: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...
    def __len__(self) -> int: ...
    def __getitem__(self, number: int) -> Record[_Text]:
        """Record number `number`, counted from 1; -1 is the last."""
    def __iter__(self) -> RecordIterator[_Text]: ...

@overload
def open(path: _Path, encoding: Literal["utf-8", "utf8"] = "utf-8") -> Database[str]: ...
@overload
def open(path: _Path, encoding: Literal["gbk"]) -> Database[bytes]: ...
