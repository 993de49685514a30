/* sim_host: a station's host program in C, as the tests build it against an
   installed TalvaneDLL. It connects through the flat functions, asks the
   tester's identity ("*IDN?") and prints the reply, then sends each argument
   as a query and prints its reply, one line each. The driver is whatever
   TALVANE_GPIB_LIBRARY names; the program knows nothing of a simulation.
   Exit status: 0 every query answered, 1 a query was not, 2 the tester could
   not be opened. */

#include <talvane/TalvaneDLL.h>

#include <stdio.h>
#include <string.h>

enum { kReplySize = 256 };

/* Writes the query and prints the reply without its line feed. */
static int Ask(const char* query)
{
    char reply[kReplySize];
    size_t length;
    if (!GpibWrite(query) || !GpibRead(reply, kReplySize)) {
        fprintf(stderr, "sim_host: no reply to %s\n", query);
        return 0;
    }
    length = strlen(reply);
    if (length > 0 && reply[length - 1] == '\n')
        reply[length - 1] = '\0';
    printf("%s\n", reply);
    return 1;
}

int main(int argc, char** argv)
{
    int answered = 1;
    int i;
    if (!GpibConnect()) {
        fprintf(stderr, "sim_host: cannot open the tester at GPIB address 4\n");
        return 2;
    }
    answered = Ask("*IDN?");
    for (i = 1; i < argc && answered; ++i)
        answered = Ask(argv[i]);
    GpibDisConnect();
    return answered ? 0 : 1;
}
