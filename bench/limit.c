/* The physical limit: no C library and no start-up code, only the three
 * system calls the job cannot do without. What is left of its run time is the
 * kernel's exec and exit and the harness's spawn and wait.
 *
 * Built a second time with CPUID_CALLS set to the number of cpuid
 * instructions the C library runs at start-up, so that their cost shows on
 * its own: in a virtual machine each one traps to the hypervisor. */

#ifndef CPUID_CALLS
#define CPUID_CALLS 0
#endif

static const char line[] = "\xCE\xAD\xCE\xBD\xCE\xB1\t\xCE\xB4\xCF\x8D\xCE\xBF\t"
                           "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1\n";
static const char words[] = "\xCE\xAD\xCE\xBD\xCE\xB1 \xCE\xB4\xCF\x8D\xCE\xBF "
                            "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1";

static long sys3(long number, long a, long b, long c)
{
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c)
                     : "rcx", "r11", "memory");
    return result;
}

enum { sys_write = 1, sys_exit_group = 231 };

__attribute__((noreturn)) void _start(void)
{
    for (int i = 0; i < CPUID_CALLS; ++i) {
        unsigned a = 0, b, c = 0, d;
        __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    }
    sys3(sys_write, 1, (long)line, sizeof line - 1);
    sys3(sys_write, 1, (long)words, sizeof words - 1);
    for (;;) {
        sys3(sys_exit_group, 0, 0, 0);
    }
}
