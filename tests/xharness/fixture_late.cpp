// A GLUT window the harness self-test drives to show that a window which has
// not been drawn yet is not taken for a settled picture: a 160x120 window at
// (40,40), titled with argv[0], that draws nothing at first (what shows is
// whatever the screen held there: black on a fresh Xvfb) and then fills
// itself with one colour, (200,40,120). It draws after DELAY seconds when
// given one (`fixture-late 1.5`), else once it gets the key 'd'. Esc exits 0.
#include "graphics_libs.h"

#include <cstdlib>

namespace {

bool ready = false;

void draw()
{
    if (!ready)
        return;  // no clear and no swap: the window stays undrawn
    glClearColor(200 / 255.0f, 40 / 255.0f, 120 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

void become_ready(int)
{
    ready = true;
    glutPostRedisplay();
}

void on_key(unsigned char key, int, int)
{
    if (key == 27)
        std::exit(0);
    if (key == 'd')
        become_ready(0);
}

}  // namespace

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(160, 120);
    glutInitWindowPosition(40, 40);
    glutCreateWindow(argv[0]);
    glutDisplayFunc(draw);
    glutKeyboardFunc(on_key);
    if (argc > 1)
        glutTimerFunc(unsigned(std::atof(argv[1]) * 1000), become_ready, 0);
    glutMainLoop();
    return 0;
}
