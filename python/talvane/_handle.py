"""What every class over a C object of the library shares: one lifecycle.

A Handle holds a C pointer (a tool, a driver, a manager) that it frees
exactly once: on close(), at the end of a with block, or when the object is
collected. A handle may be made over another (a driver over its manager, a
tool's own driver over the tool): closing the one it is made over closes it
first, so that no Python object is left holding a pointer the library has
freed. A handle may also own the one it is made over (a Gsm() that made its
own manager) and close it after itself. Every call checks the handle and
calls the library under the package's lock, so that a close on one thread
and a call on another never meet half done."""

from __future__ import annotations

import ctypes
import weakref
from typing import Any, Callable

from . import _library, _status
from .errors import TalvaneError


class Handle:
    """An object over a C handle of the library."""

    _prefix = ""  # "talvane_tool_" or "talvane_gsm_"
    _handle: int | None = None
    _free: str | None = None
    _parent: "Handle | None" = None
    _owns_parent = False

    def _adopt(self, handle: int | None, free: str | None, parent: "Handle | None" = None,
               owns_parent: bool = False) -> None:
        """Takes handle, freed by the C function free (None: another object
        frees it), made over parent."""
        if not handle:
            raise MemoryError(f"the library could not make a {type(self).__name__}")
        self._handle = handle
        self._free = free
        self._children: weakref.WeakSet = weakref.WeakSet()
        self._parent = parent
        self._owns_parent = owns_parent
        if parent is not None:
            parent._children.add(self)

    @property
    def handle(self) -> int:
        """The C handle (talvane_tool*, talvane_gsm*, CGpibManager*), for the C API."""
        return self._h()

    @property
    def closed(self) -> bool:
        """True once close() has run (or the object it was made over was closed)."""
        return self._handle is None

    def close(self) -> None:
        """Closes what was made over this object, then frees the handle;
        further calls raise ValueError. Closing twice is harmless."""
        with _library.LOCK:
            if self._handle is None:
                return
            for child in list(self._children):
                child.close()
            handle, self._handle = self._handle, None
            if self._free:
                _library.call(self._free, handle)
            parent, self._parent = self._parent, None
            if parent is not None:
                parent._children.discard(self)
                if self._owns_parent:
                    parent.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc_info: Any) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:  # the interpreter is shutting down
            pass

    def __repr__(self) -> str:
        name = f"talvane.{type(self).__name__}"
        handle = self._handle
        return f"<{name} closed>" if handle is None else f"<{name} open, handle 0x{handle:x}>"

    def _h(self) -> int:
        if self._handle is None:
            raise ValueError(f"operation on a closed {type(self).__name__}")
        return self._handle

    def _c(self, name: str, *args: Any) -> Any:
        """Calls <prefix><name> on this handle, under the lock, so that the
        handle cannot be closed by another thread during the call."""
        with _library.LOCK:
            return _library.call(self._prefix + name, self._h(), *args)

    def _error(self, name: str) -> TalvaneError:
        """The failure of <prefix><name>, named as the library names it."""
        return TalvaneError(_library.operation(self._prefix + name), status=_status.failed_call())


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
        buffer = ctypes.create_string_buffer(size)
        self._c(f"get_m_{name}", buffer, size)
        return buffer.value.decode("latin-1")

    return property(get, doc=doc)
