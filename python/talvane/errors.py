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
    """

    def __init__(self, operation: str, fail_code: int | None = None, fail_text: str | None = None) -> None:
        self.operation = operation
        self.fail_code = fail_code
        self.fail_text = fail_text
        message = f"{operation} failed"
        if fail_code is not None:
            message += f" (fail code {fail_code}" + (f": {fail_text})" if fail_text else ")")
        super().__init__(message)


class LibraryNotFound(TalvaneError, OSError):
    """TalvaneDLL (or the simulated station driver) could not be loaded."""

    def __init__(self, what: str, tried: list[str], reason: str) -> None:
        TalvaneError.__init__(self, f"loading {what}")
        self.tried = tried
        self.args = (f"{what} could not be loaded ({reason}); tried: {', '.join(tried)}",)

    def __str__(self) -> str:
        return self.args[0]


class StationError(TalvaneError):
    """The simulated station could not be set up as asked."""

    def __init__(self, message: str) -> None:
        TalvaneError.__init__(self, "simulated station")
        self.args = (message,)

    def __str__(self) -> str:
        return self.args[0]
