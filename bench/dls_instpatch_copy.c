/* Reads a DLS file with libinstpatch and writes it to another file: the
   same job as the DLS round trip, done by an independent library, for the
   benchmark that compares the two as whole processes. */
#include <libinstpatch/libinstpatch.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  ipatch_init();
  GError* error = NULL;
  IpatchFile* in = IPATCH_FILE(ipatch_dls_file_new());
  IpatchFileHandle* reading = ipatch_file_open(in, argv[1], "r", &error);
  if (reading == NULL) return 1;
  IpatchDLS2* dls = ipatch_dls_reader_load(ipatch_dls_reader_new(reading), &error);
  if (dls == NULL) {
    fprintf(stderr, "%s\n", error != NULL ? error->message : "load failed");
    return 1;
  }
  IpatchFile* out = IPATCH_FILE(ipatch_dls_file_new());
  IpatchFileHandle* writing = ipatch_file_open(out, argv[2], "w", &error);
  if (writing == NULL) return 1;
  if (!ipatch_dls_writer_save(ipatch_dls_writer_new(writing, dls), &error)) {
    fprintf(stderr, "%s\n", error != NULL ? error->message : "save failed");
    return 1;
  }
  ipatch_file_close(writing);
  return 0;
}
