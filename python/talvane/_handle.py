"""What the handle classes share: a C handle freed exactly once, on close(),
at the end of a with block, or when the object is collected."""

from __future__ import annotations

from typing import Any, Callable

from . import _library


class Handle:
    """An object over a C handle of the library."""

    _prefix = ""  # "talvane_tool_" or "talvane_gsm_"
    _handle: int | None = None

    def _adopt(self, handle: int | None, free: Callable[[int], None] | None, what: str) -> None:
        if not handle:
            raise MemoryError(f"the library could not make a {what}")
        self._handle = handle
        self._free = free

    @property
    def handle(self) -> int:
        """The C handle (talvane_tool*, talvane_gsm*), for the C API."""
        return self._h()

    @property
    def closed(self) -> bool:
        """True once close() has freed the handle."""
        return self._handle is None

    def close(self) -> None:
        """Frees the handle; further calls raise ValueError. Closing twice is harmless."""
        handle, self._handle = self._handle, None
        if handle and self._free:
            self._free(handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc_info: Any) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:  # the interpreter is shutting down
            pass

    def _h(self) -> int:
        if self._handle is None:
            raise ValueError(f"operation on a closed {type(self).__name__}")
        return self._handle

    def _c(self, name: str, *args: Any) -> Any:
        """Calls talvane_<class>_<name> on this handle."""
        return _library.function(self._prefix + name)(self._h(), *args)


def field(name: str, doc: str, readonly: bool = False, convert: Callable[[Any], Any] | None = None) -> property:
    """A data member of the C++ object, read and set through the C API."""

    def get(self: Handle) -> Any:
        value = self._c(f"get_m_{name}")
        return convert(value) if convert else value

    def put(self: Handle, value: Any) -> None:
        self._c(f"set_m_{name}", value)

    return property(get, None if readonly else put, doc=doc)


def flags(name: str, bound: int, doc: str) -> property:
    """An array of flags of the C++ object, read as a tuple and set from any
    sequence of bound truth values."""

    def get(self: Handle) -> tuple[bool, ...]:
        return tuple(bool(self._c(f"get_m_{name}", i)) for i in range(bound))

    def put(self: Handle, values: Any) -> None:
        values = list(values)
        if len(values) != bound:
            raise ValueError(f"{name} holds {bound} flags, not {len(values)}")
        for i, value in enumerate(values):
            self._c(f"set_m_{name}", i, bool(value))

    return property(get, put, doc=doc)


def text(name: str, size: int, doc: str) -> property:
    """A text member of the C++ object, read only."""

    def get(self: Handle) -> str:
        import ctypes

        buffer = ctypes.create_string_buffer(size)
        self._c(f"get_m_{name}", buffer, size)
        return buffer.value.decode("latin-1")

    return property(get, doc=doc)
