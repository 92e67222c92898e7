#include <cstdio>

int main() {
  std::fprintf(stderr, "hellgate: the window is not built yet\n");
  return 1;
}
