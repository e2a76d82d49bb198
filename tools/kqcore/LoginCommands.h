#pragma once
// kqcore entrance and kqcore front-login: the road before a meeting, from the command
// line, with the product's defaults and a framework in a private temporary folder.
//   entrance LINK: the entrance query; prints the platform type, the version, the
//     configuration centre's address and the resolve list. 0 on a usable reply.
//   front-login: the user login at the front server and the room list; prints the
//     login result and the rooms. 0 when the login succeeded and the list came.
int RunEntrance(const char* link);
int RunFrontLogin(const char* frontLink, const char* user, const char* passwordFile);
