"""The exceptions of the package."""

from __future__ import annotations

from ._status import timed_out


class TalvaneError(Exception):
    """A library call that reported failure.

    operation: the library's name of the member or flat function that failed
    (for instance "CTalvaneTool::GSM_SetModeTest" or "GSMWT4400::Func_GSM_Connect").
    fail_code: the fail code a CTalvaneTool member recorded (m_uiGpibFailCode),
    or None where the library records none (the flat functions, GSMWT4400, the
    tool's pass-through members).
    fail_text: the library's fixed text of that code (codes 0 to 18), or None.
    ibsta, iberr, ibcntl: the NI-488.2 status words of the driver call of the
    operation that ended in an error (ERR, 0x8000, in ibsta: a device off
    line, no listener, a read that timed out, a driver that cannot be
    loaded), else None: the member failed for another reason (a number that
    is not finite, a reply it refused), or the driver is not known to the
    package. On the simulated station they are the failed call's own words
    even where the library made more calls after it (it takes the device off
    line after a read that timed out); with another driver, the words of the
    operation's last driver call when that one failed. A call that ended by
    the time-out (EABO in iberr, or TIMO, 0x4000, in ibsta) says "time-out".
    """

    def __init__(self, operation: str, fail_code: int | None = None, fail_text: str | None = None,
                 status=None) -> None:
        self.operation = operation
        self.fail_code = fail_code
        self.fail_text = fail_text
        self.ibsta, self.iberr, self.ibcntl = status if status is not None else (None, None, None)
        message = f"{operation} failed"
        if fail_code is not None:
            message += f" (fail code {fail_code}" + (f": {fail_text})" if fail_text else ")")
        if status is not None:
            if timed_out(self.ibsta, self.iberr):
                message += ": time-out"
            message += f" [ibsta 0x{self.ibsta:x} iberr {self.iberr} ibcntl {self.ibcntl}]"
        super().__init__(message)


class LibraryNotFound(TalvaneError, OSError):
    """TalvaneDLL (or the simulated station driver) could not be loaded. The
    environment variable TALVANE_LIBRARY names the TalvaneDLL to load."""

    def __init__(self, what: str, tried: list[str], reason: str) -> None:
        TalvaneError.__init__(self, f"loading {what}")
        self.tried = tried
        self.args = (f"{what} could not be loaded ({reason}); tried: {', '.join(tried)} "
                     "(TALVANE_LIBRARY names the TalvaneDLL to load)",)

    def __str__(self) -> str:
        return self.args[0]


class StationError(TalvaneError):
    """The simulated station could not be set up as asked."""

    def __init__(self, message: str) -> None:
        TalvaneError.__init__(self, "simulated station")
        self.args = (message,)

    def __str__(self) -> str:
        return self.args[0]
