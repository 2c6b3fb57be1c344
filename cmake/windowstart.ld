/* The programmer's own code that starting the window does not run - the
   command line's commands, the documents, the hints shown after a failure,
   the file formats read on Open and Save, the image built for Send, the send
   dialog and the recent files, wanted only once the user acts - is laid out
   after the code it does run, with the template and inline code those
   objects keep for the program (.text._Z*) unless the start runs some of it
   (the builder's, the port table's and the terminal transfer's, which their
   tables built at load or the window's own code call), so that the start
   brings fewer of the program's pages into memory; so are the parts of every
   function that the compiler expects seldom to run (error paths). Code is
   only moved: what runs, and how, stays the same. It follows .fini, which
   the program runs as it ends, so that the end too stays in the start's
   pages. */
SECTIONS
{
  .text.notatstart :
  {
    *(.text.unlikely .text.*_unlikely .text.unlikely.*)
    *libcli.a:configuration.cpp.o(.text .text._Z*)
    *libcli.a:diffcommand.cpp.o(.text .text._Z*)
    *libcli.a:interrupt.cpp.o(.text .text._Z*)
    *libcli.a:numberscommand.cpp.o(.text .text._Z*)
    *libcli.a:portchoice.cpp.o(.text .text._Z*)
    *libcli.a:porttable.cpp.o(.text)
    *libcli.a:progress.cpp.o(.text .text._Z*)
    *libcli.a:sendcommand.cpp.o(.text .text._Z*)
    *libcli.a:terminal.cpp.o(.text .text._Z*)
    *libcli.a:terminaltransfer.cpp.o(.text)
    *libcli.a:unitlog.cpp.o(.text .text._Z*)
    *libcore.a:builder.cpp.o(.text)
    *libcore.a:compare.cpp.o(.text .text._Z*)
    *libcore.a:describe.cpp.o(.text .text._Z*)
    *libcore.a:misreads.cpp.o(.text .text._Z*)
    *libhints.a:*(.text .text._Z*)
    *libposix.a:*(.text .text._Z*)
    *libsenddialog.a:odoslat.cpp.o(.text .text._Z*)
    *libserialport.a:portdetails.cpp.o(.text .text._Z*)
    *libsheet.a:*(.text .text._Z*)
    *libstore.a:inifile.cpp.o(.text .text._Z*)
    *libstore.a:numberlist.cpp.o(.text .text._Z*)
    *libstore.a:savebackup.cpp.o(.text .text._Z*)
    *libstore.a:storedtext.cpp.o(.text .text._Z*)
    *libui.a:recentfiles.cpp.o(.text .text._Z*)
  }
}
INSERT AFTER .fini;
