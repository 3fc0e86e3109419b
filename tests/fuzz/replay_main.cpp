// Replays every file of a fuzz target's corpus folder through the target, so the saved
// inputs run with the sanitizers of the ordinary native build.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  DIR* dir = opendir(argv[1]);
  if (!dir) {
    fprintf(stderr, "no corpus folder %s\n", argv[1]);
    return 1;
  }
  int files = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    FILE* f = fopen((std::string(argv[1]) + "/" + name).c_str(), "rb");
    if (!f) continue;
    std::vector<uint8_t> bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
    // Named first, so that an input whose property fails (an abort, or a sanitizer's
    // report) is the last one named.
    fprintf(stderr, "%s\n", name.c_str());
    fflush(stderr);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++files;
  }
  closedir(dir);
  printf("replayed %d inputs\n", files);
  return files > 0 ? 0 : 1;
}
