// resource.h: every resource and control id, shared by the resource script
// and the code. Ids only.
#ifndef ZARN_RESOURCES_RESOURCE_H
#define ZARN_RESOURCES_RESOURCE_H

// Strings
#define IDS_APP_TITLE 103
#define IDS_CLASS_NAME 109

// Menu, accelerators, icons
#define IDM_MAINMENU 109
#define IDA_ACCELERATORS 109
#define IDI_PROGRAM 107
#define IDI_SMALL 108

// Menu commands
#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDM_SPRITE_TO_PCX 129
#define IDM_PCX_TO_SPRITE 130
#define IDM_BREAK_WAD 136
#define IDM_MAKE_WAD 137
#define IDM_VIEW_WAD 141

// Status bar control id
#define IDC_STATUSBAR 12345

// About box
#define IDD_ABOUTBOX 103
#define IDC_ABOUT_ICON 2
#define IDC_ABOUT_PRODUCT 1000
#define IDC_ABOUT_LINE2 1001
#define IDC_ABOUT_OK 1002

// Palette: resource type "PAL"
#define IDR_PALETTE 134

// Sprite header dialog
#define IDD_SPRITEHEADER 135
#define IDC_EDIT_ORIGSIZE 1003
#define IDC_EDIT_WIDTH 1004
#define IDC_EDIT_HEIGHT 1005
#define IDC_EDIT_LEFTOFFSET 1006
#define IDC_EDIT_TOPOFFSET 1007
#define IDC_EDIT_COLLUMNOFS 1008
#define IDC_LABEL_ORIGSIZE 1009
#define IDC_LABEL_WIDTH 1010
#define IDC_LABEL_HEIGHT 1011
#define IDC_LABEL_LEFTOFFSET 1012
#define IDC_LABEL_TOPOFFSET 1013
#define IDC_LABEL_COLLUMNOFS 1014
#define IDC_LABEL_TYPEDEF 1015
#define IDC_LABEL_PATCH_T 1016

// Lump viewer
#define IDD_LUMPVIEWER 138
#define IDC_VIEWER_LIST 1017
#define IDC_VIEWER_SURFACE 1018

#endif
