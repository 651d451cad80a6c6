// The viewer's start-up sequence, up to but not including GLUT's main loop.
#ifndef APP_STARTUP_H
#define APP_STARTUP_H

// Initialises GLUT from the command line (which it may shorten), opens the
// scene window, registers its callbacks, creates the control panel, hands the
// idle callback to the toolkit and sets up the render state, in that order.
void start_viewer(int *argc, char **argv);

#endif
