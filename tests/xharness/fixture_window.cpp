// A tiny GLUT program the harness self-test drives: a 200x150 window at
// (50,60) titled with argv[0], a fixed background, one rectangle in the
// top-left area and a 40-pixel strip subwindow along the bottom edge.
// Escape exits 0, 'q' exits 3. Key presses are reported on stdout with the
// window that received them ("key 27 in main" / "key 27 in strip"), mouse
// buttons in the main window as "button 0 down at 10,20 shift".
#include "graphics_libs.h"

#include <cstdio>
#include <cstdlib>

namespace {

int main_window = 0;

void setup_pixels(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, w, h, 0);  // y grows downwards, like window pixels
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void draw_main()
{
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);  // (51, 102, 153)
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.8f, 0.0f);  // (255, 204, 0)
    glRecti(20, 30, 80, 70);
    glutSwapBuffers();
}

void draw_strip()
{
    glClearColor(0.0f, 0.6f, 0.2f, 1.0f);  // (0, 153, 51)
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

void on_key(unsigned char key, int, int)
{
    std::printf("key %d in %s\n", key, glutGetWindow() == main_window ? "main" : "strip");
    std::fflush(stdout);
    if (key == 27)
        std::exit(0);
    if (key == 'q')
        std::exit(3);
}

void on_mouse(int button, int state, int x, int y)
{
    std::printf("button %d %s at %d,%d%s\n", button, state == GLUT_DOWN ? "down" : "up", x, y,
                glutGetModifiers() & GLUT_ACTIVE_SHIFT ? " shift" : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(200, 150);
    glutInitWindowPosition(50, 60);
    main_window = glutCreateWindow(argv[0]);
    glutDisplayFunc(draw_main);
    glutReshapeFunc(setup_pixels);
    glutKeyboardFunc(on_key);
    glutMouseFunc(on_mouse);

    glutCreateSubWindow(main_window, 0, 110, 200, 40);
    glutDisplayFunc(draw_strip);
    glutKeyboardFunc(on_key);

    glutMainLoop();
    return 0;
}
