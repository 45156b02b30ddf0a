/* Reads a DLS file with libinstpatch and prints what it understood, one line
   per instrument, region and sample, for the interop tests to compare with
   what sonakit wrote. Exit status 1 when the file cannot be loaded. */
#include <libinstpatch/libinstpatch.h>
#include <stdio.h>

static const char* Text(char* text) { return text != NULL ? text : ""; }

static int SampleIndex(IpatchDLS2* dls, IpatchDLS2Sample* sample) {
  int index = 0;
  for (GSList* s = dls->samples; s != NULL; s = s->next, ++index) {
    if (s->data == sample) return index;
  }
  return -1;
}

static void PrintSampleInfo(const IpatchDLS2SampleInfo* info) {
  if (info == NULL) {
    printf(" wsmp=none");
    return;
  }
  printf(" root=%u fine=%d gain=%d loop=%u start=%u end=%u", info->root_note, info->fine_tune,
         info->gain, info->options & IPATCH_DLS2_SAMPLE_LOOP_MASK, info->loop_start,
         info->loop_end);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ipatch_init();
  GError* error = NULL;
  IpatchFile* file = IPATCH_FILE(ipatch_dls_file_new());
  IpatchFileHandle* handle = ipatch_file_open(file, argv[1], "r", &error);
  if (handle == NULL) return 1;
  IpatchDLSReader* reader = ipatch_dls_reader_new(handle);
  IpatchDLS2* dls = ipatch_dls_reader_load(reader, &error);
  if (dls == NULL) {
    fprintf(stderr, "%s\n", error != NULL ? error->message : "load failed");
    return 1;
  }
  printf("collection name=\"%s\"\n", Text(ipatch_dls2_get_info(dls, IPATCH_DLS2_NAME)));
  for (GSList* i = dls->insts; i != NULL; i = i->next) {
    IpatchDLS2Inst* inst = i->data;
    /* libinstpatch keeps the bank as the file's bank word: MSB in the high
       byte, LSB in the low byte. */
    printf("instrument name=\"%s\" bankmsb=%u banklsb=%u program=%u percussion=%d\n",
           Text(ipatch_dls2_inst_get_info(inst, IPATCH_DLS2_NAME)), inst->bank >> 8,
           inst->bank & 0xFFu, inst->program,
           (ipatch_item_get_flags(inst) & IPATCH_DLS2_INST_PERCUSSION) != 0);
    for (GSList* r = inst->regions; r != NULL; r = r->next) {
      IpatchDLS2Region* region = r->data;
      printf("  region keys=%u-%u velocities=%u-%u keygroup=%u sample=%d", region->note_range_low,
             region->note_range_high, region->velocity_range_low, region->velocity_range_high,
             region->key_group, SampleIndex(dls, region->sample));
      PrintSampleInfo(region->sample_info);
      printf("\n");
    }
  }
  for (GSList* s = dls->samples; s != NULL; s = s->next) {
    IpatchDLS2Sample* sample = s->data;
    printf("sample name=\"%s\" rate=%d", Text(ipatch_dls2_info_get(sample->info, IPATCH_DLS2_NAME)),
           sample->rate);
    PrintSampleInfo(sample->sample_info);
    printf("\n");
  }
  return 0;
}
