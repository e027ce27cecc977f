// The program's entry. The main window is not built yet: until it is, the
// program says so and ends.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  std::fprintf(stderr,
               "Quillora %s\n"
               "The main window is not built yet: Quillora cannot open or edit documents in a window.\n",
               "0.1.0");
  if (argc > 1) std::fprintf(stderr, "Files not opened: %d\n", argc - 1);
  return 2;
}
