/* The I/O floor of a render: writes the bytes of one frame file under each
 * given name in FOLDER as a careful writer does without syncing (a temporary
 * file in the folder, written whole, closed, renamed over the name).
 *
 * usage: write_floor FRAME FOLDER NAME...
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: write_floor FRAME FOLDER NAME...\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0)
        return perror(argv[1]), 1;
    char* bytes = malloc((size_t)st.st_size);
    if (bytes == NULL || read(in, bytes, (size_t)st.st_size) != st.st_size)
        return perror(argv[1]), 1;
    close(in);
    char temp[4096], name[4096];
    snprintf(temp, sizeof temp, "%s/.floor-%d.tmp", argv[2], (int)getpid());
    for (int i = 3; i < argc; ++i) {
        snprintf(name, sizeof name, "%s/%s", argv[2], argv[i]);
        int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || write(fd, bytes, (size_t)st.st_size) != st.st_size || close(fd) != 0 || rename(temp, name) != 0)
            return perror(name), 1;
    }
    free(bytes);
    return 0;
}
