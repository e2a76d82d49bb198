#pragma once
// uibridge whiteboard --link L --room R --user U [--script edits.txt] [--open FILE]
//   joins room R as `uibridge meeting` does, with the real whiteboard and room-file
//   components ("MultiWhiteBoard", "FileManager2") in place of the kit's, takes every
//   access right, opens FILE as a board when given, then sends each edit of the script,
//   and of standard input after it, through the whiteboard facade, and prints every
//   delegate message of the whiteboard and the converter, objects field by field.
//   Edits, one a line ("#" starts a comment): "blank NAME", "page N", "close",
//   "delete PAGE" (the last object added), "pencil PAGE X Y X Y ...", "mask PAGE X Y ...",
//   "hand PAGE X Y" (drawn here, never sent), "line|arrow|rect|roundrect|ellipse PAGE X1
//   Y1 X2 Y2", "text PAGE X1 Y1 X2 Y2 TEXT", "picture PAGE X1 Y1 X2 Y2 NAME",
//   "modify PAGE X1 Y1 X2 Y2 [rect|roundrect|ellipse]" (the last rectangle, rounded
//   rectangle or ellipse added, or the last of that kind, new corners), "convert PATH" (a
//   server-side conversion), "leave". The end of the input leaves too. Exit code 0 when
//   the join succeeded and every edit could be read, 1 otherwise.
int WhiteboardCommand(int argc, char** argv);
