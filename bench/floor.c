/* The floor of a conversion: the reads and writes tolmar makes on a
 * source, and no other work.
 *
 *   floor SOURCE OUTPUT_SIZE
 *
 * Reads SOURCE in blocks of 512 bytes and writes OUTPUT_SIZE bytes to
 * floor.out in the working directory (created, and cut to length 0 before
 * its first write-out, as tolmar's output is), in blocks of 512 bytes and
 * the rest at the end. A block goes out as soon as the source read so far
 * would have filled it at the whole source's ratio of output to input, so
 * the writes fall between the reads about where tolmar's fall. Each block
 * written is the last block read: what it holds costs nothing.
 */

#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

enum { blockSize = 512 };

static void fail(const char* what) {
    perror(what);
    exit(1);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: floor SOURCE OUTPUT_SIZE\n");
        return 2;
    }
    const unsigned long long outputSize = strtoull(argv[2], NULL, 10);
    const int in = open(argv[1], O_RDONLY);
    const int out = open("floor.out", O_WRONLY | O_CREAT, 0666);
    struct stat source;
    if (in < 0 || out < 0 || fstat(in, &source) != 0) fail("open");
    const unsigned long long sourceSize = (unsigned long long)source.st_size;
    static _Alignas(64) char block[blockSize];
    unsigned long long taken = 0, written = 0;
    int cut = 0;
    for (;;) {
        const ssize_t got = read(in, block, blockSize);
        if (got < 0) fail("read");
        if (got == 0) break;
        taken += (unsigned long long)got;
        const unsigned long long due = sourceSize == 0 ? outputSize : taken * outputSize / sourceSize;
        while (written + blockSize <= due) {
            if (!cut && ftruncate(out, 0) != 0) fail("ftruncate");
            cut = 1;
            if (write(out, block, blockSize) != blockSize) fail("write");
            written += blockSize;
        }
    }
    if (!cut && ftruncate(out, 0) != 0) fail("ftruncate");
    while (written < outputSize) {
        const size_t size = outputSize - written < blockSize ? (size_t)(outputSize - written) : blockSize;
        if (write(out, block, size) != (ssize_t)size) fail("write");
        written += size;
    }
    if (close(out) != 0 || close(in) != 0) fail("close");
    return 0;
}
