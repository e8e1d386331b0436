// Opens a 320x240 window at (40, 30) titled "e2e-selftest", clears it to orange
// with a blue 10x10 square at (20, 20), prints each key's name, and exits with
// code 3 on "q" (so a test can tell a clean exit from a crash).
#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdio>

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* win = SDL_CreateWindow("e2e-selftest", 40, 30, 320, 240, SDL_WINDOW_OPENGL);
    if (!win) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(win);
    int code = 0;
    for (bool run = true; run;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                run = false;
            if (e.type == SDL_KEYDOWN) {
                std::printf("key %s\n", SDL_GetKeyName(e.key.keysym.sym));
                std::fflush(stdout);
                if (e.key.keysym.sym == SDLK_q) {
                    code = 3;
                    run = false;
                }
            }
        }
        glViewport(0, 0, 320, 240);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1.0f, 128 / 255.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(20, 240 - 30, 10, 10);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(win);
        SDL_Delay(10);
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return code;
}
