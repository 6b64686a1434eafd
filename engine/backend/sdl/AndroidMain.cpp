// Android entry point: SDL's Java activity loads libmain.so and calls SDL_main, which runs the
// game's main (compiled as lanerunner_main in the Android build).
#if defined(__ANDROID__)
int lanerunner_main(int argc, char** argv);

extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[]) {
    return lanerunner_main(argc, argv);
}
#endif
