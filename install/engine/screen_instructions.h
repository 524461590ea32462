// The instructions that build the installer's screens and talk to the user. Each is called with
// the operand and text cursors on its own operands and fetches them itself.
#pragma once

#include "install/engine/interpreter.h"

namespace engine {

void Backdrop(Engine& engine);          // BACKDROP
void ClearScreen(Engine& engine);       // CLEARSCREEN
void Repaint(Engine& engine);           // REPAINT
void TopLine(Engine& engine);           // TOPLINE
void BottomLine(Engine& engine);        // BOTTOMLINE
void PrintAt(Engine& engine);           // PRINTAT
void Window(Engine& engine);            // WINDOW
void CloseWindow(Engine& engine);       // CLOSEWINDOW
void Input(Engine& engine);             // INPUT
void ViewFile(Engine& engine);          // VIEWFILE
void Beep(Engine& engine);              // BEEP
void Pause(Engine& engine);             // PAUSE
void ViewTextColors(Engine& engine);    // VIEWTEXTCOLORS
void ViewPromptColors(Engine& engine);  // VIEWPROMPTCOLORS
// MENU: reads its MENUITEMs, runs the light-bar menu and acts on the choice. Returns with the
// instruction position on the first instruction after the items, or on the chosen target less 4.
void Menu(Engine& engine);

}  // namespace engine
