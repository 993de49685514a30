"""StringToken of both classes: the pieces come back through a callback."""

from __future__ import annotations

from . import _capi
from .tester import encode


def pieces(owner, source: str, delimiter: str, keep_empty: bool) -> list[str]:
    found: list[str] = []

    def piece(text: bytes, _context) -> None:
        found.append(text.decode("latin-1"))

    callback = _capi.PIECE_CALLBACK(piece)
    owner._c("string_token", encode(source), encode(delimiter), callback, None, 1 if keep_empty else 0)
    return found
