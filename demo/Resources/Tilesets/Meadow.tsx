<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="Meadow" tilewidth="16" tileheight="16" tilecount="160" columns="16">
 <image source="Meadow.png" width="256" height="160"/>
 <tile id="10">
  <animation>
   <frame tileid="10" duration="250"/>
   <frame tileid="12" duration="250"/>
   <frame tileid="14" duration="250"/>
   <frame tileid="12" duration="250"/>
  </animation>
 </tile>
 <tile id="11">
  <animation>
   <frame tileid="11" duration="250"/>
   <frame tileid="13" duration="250"/>
   <frame tileid="15" duration="250"/>
   <frame tileid="13" duration="250"/>
  </animation>
 </tile>
 <tile id="26">
  <animation>
   <frame tileid="26" duration="250"/>
   <frame tileid="28" duration="250"/>
   <frame tileid="30" duration="250"/>
   <frame tileid="28" duration="250"/>
  </animation>
 </tile>
 <tile id="27">
  <animation>
   <frame tileid="27" duration="250"/>
   <frame tileid="29" duration="250"/>
   <frame tileid="31" duration="250"/>
   <frame tileid="29" duration="250"/>
  </animation>
 </tile>
</tileset>
