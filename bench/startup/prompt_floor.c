/* The floor of tolmar's start-up: what it must do to show its prompt and
 * nothing more. Raw mode on the terminal, the cursor-form query and the
 * wait for its reply (built with -DNO_REPLY_WAIT: no wait, as tolmar takes
 * the reply with the keys), then the screen up to the prompt in the writes
 * tolmar makes (screen_writes.h, which run.sh makes from a trace of
 * tolmar's own start), then a wait until it is killed. */

#include <poll.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "screen_writes.h"

static const char query[] = "\033P$q q\033\\\033[c";

/* Whether the bytes hold the reply to the device attributes, CSI ? ... c. */
static int hasAttributesReply(const char *bytes, size_t length) {
    for (size_t at = 0; at + 3 < length; ++at) {
        if (bytes[at] != '\033' || bytes[at + 1] != '[' || bytes[at + 2] != '?') continue;
        size_t i = at + 3;
        while (i < length && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
        if (i < length && bytes[i] == 'c') return 1;
    }
    return 0;
}

int main(void) {
    struct termios modes;
    if (tcgetattr(0, &modes) != 0) return 1;
    modes.c_iflag &= ~(tcflag_t)(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
    modes.c_lflag &= ~(tcflag_t)(ECHO | ICANON | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &modes);

    if (write(1, query, sizeof query - 1) < 0) return 1;
    char reply[256];
    size_t length = 0;
#ifdef NO_REPLY_WAIT
    length = sizeof reply;
#endif
    while (length < sizeof reply && !hasAttributesReply(reply, length)) {
        struct pollfd p = {0, POLLIN, 0};
        if (poll(&p, 1, 250) <= 0) break;
        const ssize_t n = read(0, reply + length, sizeof reply - length);
        if (n <= 0) break;
        length += (size_t)n;
    }

    for (size_t i = 0; i < sizeof screenWrites / sizeof screenWrites[0]; ++i) {
        if (write(1, screenWrites[i].bytes, screenWrites[i].size) < 0) return 1;
    }
    for (;;) pause();
}
