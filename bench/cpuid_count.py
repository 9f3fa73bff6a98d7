# Run inside gdb (gdb -batch -x cpuid_count.py PROGRAM): counts the cpuid
# instructions a statically linked program executes when it runs natively.
# Valgrind cannot tell: it shows the program a processor of its own, and the C
# library then takes another path.
import subprocess

import gdb


class Count(gdb.Breakpoint):
    hits = 0

    def stop(self):
        Count.hits += 1
        return False  # count and run on


program = gdb.current_progspace().filename
disassembly = subprocess.run(["objdump", "-d", program], capture_output=True, text=True,
                             check=True).stdout
for line in disassembly.splitlines():
    if line.endswith("\tcpuid"):
        Count("*0x" + line.split(":")[0].strip(), internal=True)
gdb.execute("run > /dev/null")
print("cpuid", Count.hits)
