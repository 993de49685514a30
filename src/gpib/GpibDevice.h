#pragma once
// CGpibDevice: the library's only path to the bus. It opens an NI-488.2 device
// descriptor for the tester's primary address, writes command lines, reads
// replies and runs write-then-read queries, all as NUL-terminated strings.
//
// The descriptor and the two state flags are process-wide: every device object
// talks through the descriptor that the most recent open stored (-1 after a
// failed open), constructing any device object sets it back to 0, and a failed
// write or plain read takes it off line until the next open.

// NI-488.2 device descriptor shared by every device object.
extern int g_nGpibDevice;
// True after a successful Open, false after construction and Close.
extern bool g_bGpibOpen;
// True after a successful Write, false after construction.
extern bool g_bGpibWritten;

class CGpibDevice {
public:
    CGpibDevice();
    virtual ~CGpibDevice();
    CGpibDevice(const CGpibDevice&) = delete;
    CGpibDevice& operator=(const CGpibDevice&) = delete;

    // Time-out 3 s (code 12), EOI with the last byte, no end-of-string byte.
    bool Open();
    bool Close();
    // One ibwrt of the string's characters, no terminator added. A null
    // command: false, nothing sent.
    bool Write(const char* command);
    // Up to 100 bytes, the tester's terminator kept. At most size - 1
    // characters and a NUL reach destination. Size 0 or less, or a null
    // destination: false, no read, destination untouched.
    bool Read(char* destination, int size);
    int SetAddress(int address);
    int SetTimeout();
    // Write, then read up to count bytes into reply and drop the last byte
    // received (the terminator). 1 on success, 0 when either step failed.
    // A count of 0 or less gives 0 with nothing sent and reply untouched.
    int Query(const char* command, char* reply);
    int QueryLen(const char* command, char* reply, int count);

    static constexpr int kReadSize = 100;
    static constexpr int kQuerySize = 400;

private:
    // After a failed open, write or plain read: the shared descriptor goes
    // off line until the next open, unless it is -1 (no descriptor at all).
    // The failure itself reaches the caller only as the result.
    void TakeOffLine();

    int m_nAddress;
    char m_szReadBuf[kReadSize + 1];
};
