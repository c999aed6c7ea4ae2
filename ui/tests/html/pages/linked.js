var linked = 'ran';
var loads = [];
function noteLoad(e) { loads.push(e.type + ':' + e.target.id); }
window.onload = function () {
  document.getElementById('picture').onload = noteLoad;
  document.getElementById('gone').onerror = noteLoad;
};
