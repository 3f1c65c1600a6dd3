/* Seconds per call of the text peers (text_peers.c); -1 when the face is
 * missing. */
#ifndef KANVO_BENCH_PAGEROAD_TEXT_PEERS_H
#define KANVO_BENCH_PAGEROAD_TEXT_PEERS_H

#ifdef __cplusplus
extern "C" {
#endif

double cairoTextSeconds(const char* text, int calls);
double gdTextSeconds(const char* text, int calls);

#ifdef __cplusplus
}
#endif

#endif
