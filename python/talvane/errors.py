"""The exceptions of the package."""

from __future__ import annotations


class TalvaneError(Exception):
    """A library call that reported failure.

    operation: the library's name of the member or flat function that failed
    (for instance "CTalvaneTool::GSM_SetModeTest" or "GSMWT4400::Func_GSM_Connect").
    fail_code: the fail code a CTalvaneTool member recorded (m_uiGpibFailCode),
    or None where the library records none (the flat functions, GSMWT4400, the
    tool's pass-through members).
    fail_text: the library's fixed text of that code (codes 0 to 18), or None.
    ibsta, iberr, ibcntl: the NI-488.2 status words of the driver's last call
    of the operation when that call ended in an error (ERR, 0x8000, in ibsta:
    a device off line, no listener, a driver that cannot be loaded), else
    None: the member failed for another reason (a number that is not finite,
    a reply it refused), the library's last call after the failing one
    succeeded (it takes the device off line after a read that timed out), or
    the driver is not known to the package.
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
