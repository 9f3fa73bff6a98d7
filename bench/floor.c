/* The floor: what the C library alone costs for str's job. The same system
 * calls as str (SIGPIPE ignored, then two writes on fd 1), linked the same
 * way, with no C++ run time. */
#include <signal.h>
#include <unistd.h>

static const char line[] = "\xCE\xAD\xCE\xBD\xCE\xB1\t\xCE\xB4\xCF\x8D\xCE\xBF\t"
                           "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1\n";
static const char words[] = "\xCE\xAD\xCE\xBD\xCE\xB1 \xCE\xB4\xCF\x8D\xCE\xBF "
                            "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1";

int main(void)
{
    struct sigaction ignore = {0};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, NULL);

    /* Results unexamined, as str leaves them. */
    write(STDOUT_FILENO, line, sizeof line - 1);
    write(STDOUT_FILENO, words, sizeof words - 1);
    return 0;
}
