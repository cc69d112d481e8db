// dovaplay: the movie player.
#include "player/end_card.h"
#include "player/entry.h"

int main(int argc, char** argv) { return dova::PlayerMain(argc, argv, dova::kEndCardMovie, dova::kEndCardMovieSize); }
